// Reads the text of an OpenDocument presentation (.odp, .otp): a zip package
// whose content.xml lists the pages (draw:page) with their shapes, and whose
// styles.xml holds the master pages and their page layouts (the slide size).
#include <zip.h>

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "base/Failure.h"
#include "host/PresentationReader.h"

namespace {

// Uncompressed size of one XML part read into memory. The content of a deck
// with thousands of slides stays far below this; a zip bomb does not.
constexpr qint64 maxPartBytes = qint64(256) << 20;
// Elements descended into below a shape. Real text nests a few levels (lists
// in lists, spans in links); deeper nesting is hostile and is not followed.
constexpr int maxXmlDepth = 256;
// Spaces one text:s element may stand for. Real documents use a handful.
constexpr int maxSpaceRun = 1024;
// UTF-16 code units of text per deck (128 MiB), against inputs that expand
// (many text:s elements) without end.
constexpr qint64 maxTextUnits = qint64(1) << 26;

[[noreturn]] void damaged() {
  throw Failure(QStringLiteral("The file is damaged and cannot be read"));
}

// A zip archive opened over bytes in memory.
class ZipPackage {
 public:
  explicit ZipPackage(QByteArrayView bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &error);
    if (source) {
      m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
      if (!m_zip) zip_source_free(source);
    }
    zip_error_fini(&error);
    if (!m_zip) damaged();
  }
  ~ZipPackage() { zip_discard(m_zip); }
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // The whole entry, or none when there is no such entry.
  std::optional<QByteArray> read(const char* name) const {
    const zip_int64_t index = zip_name_locate(m_zip, name, 0);
    if (index < 0) return std::nullopt;
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(m_zip, zip_uint64_t(index), 0),
                                                            &zip_fclose);
    if (!file) damaged();
    QByteArray out;
    char buffer[65536];
    for (;;) {
      const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
      if (n < 0) damaged();
      if (n == 0) break;
      if (out.size() + n > maxPartBytes)
        throw Failure(QStringLiteral("The presentation is too large to read"));
      out.append(buffer, qsizetype(n));
    }
    return out;
  }

 private:
  zip_t* m_zip = nullptr;
};

// Qualified element and attribute names, with the prefixes the document
// itself declares for the OpenDocument namespaces.
struct Names {
  std::string draw, text, svg, presentation, office, style, fo, table, dr3d;

  explicit Names(const pugi::xml_node& root) {
    const std::pair<std::string*, const char*> known[] = {
        {&draw, "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
        {&text, "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
        {&svg, "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
        {&presentation, "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"},
        {&office, "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
        {&style, "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
        {&fo, "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
        {&table, "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
        {&dr3d, "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
    };
    const char* defaults[] = {"draw",  "text", "svg",   "presentation", "office",
                              "style", "fo",   "table", "dr3d"};
    for (std::size_t i = 0; i < std::size(known); ++i) *known[i].first = std::string(defaults[i]) + ':';
    for (const pugi::xml_attribute& a : root.attributes()) {
      if (std::strncmp(a.name(), "xmlns:", 6) != 0) continue;
      for (const auto& [prefix, uri] : known)
        if (std::strcmp(a.value(), uri) == 0) *prefix = std::string(a.name() + 6) + ':';
    }
  }
};

bool is(const pugi::xml_node& node, const std::string& prefix, const char* local) {
  const char* name = node.name();
  return std::strncmp(name, prefix.data(), prefix.size()) == 0 &&
         std::strcmp(name + prefix.size(), local) == 0;
}

bool inNamespace(const pugi::xml_node& node, const std::string& prefix) {
  return std::strncmp(node.name(), prefix.data(), prefix.size()) == 0;
}

// A length such as "2.5cm" in EMU, or none when it cannot be read.
std::optional<qint64> lengthEmu(const char* value) {
  if (!value || !*value) return std::nullopt;
  char* unit = nullptr;
  const double number = std::strtod(value, &unit);
  if (unit == value || !std::isfinite(number)) return std::nullopt;
  static const std::pair<const char*, double> units[] = {
      {"cm", 360000.0}, {"mm", 36000.0},  {"in", 914400.0}, {"inch", 914400.0},
      {"pt", 12700.0},  {"pc", 152400.0}, {"px", 9525.0}};
  for (const auto& [name, emu] : units)
    if (std::strcmp(unit, name) == 0) {
      const double result = number * emu;
      if (std::fabs(result) > 1e15) return std::nullopt;
      return qint64(std::llround(result));
    }
  return std::nullopt;
}

class OdfParser {
 public:
  OdfParser(const Names& names, bool deep) : m_n(names), m_deep(deep) {}

  Deck read(const pugi::xml_node& presentation, const pugi::xml_document* styles) {
    Deck deck;
    bool sized = false;
    for (const pugi::xml_node& page : presentation.children()) {
      if (!is(page, m_n.draw, "page")) continue;
      if (!sized && styles) sized = readPageSize(page, *styles, deck);
      ++m_pageNumber;
      Slide slide;
      for (const pugi::xml_node& child : page.children()) {
        if (auto shape = readShape(child)) {
          slide.shapes.push_back(std::move(*shape));
          if (m_deep) {
            const size_t first = slide.nested.size();
            readNested(child, QString(), 0, slide.nested);
            for (size_t i = first; i < slide.nested.size(); ++i)
              slide.nested[i].shape = static_cast<int>(slide.shapes.size());
          }
        }
      }
      if (m_deep)
        for (const pugi::xml_node& child : page.children())
          if (is(child, m_n.presentation, "notes")) readNotes(child, slide.nested);
      deck.slides.push_back(std::move(slide));
    }
    return deck;
  }

 private:
  // The size of the page layout of the page's master page.
  bool readPageSize(const pugi::xml_node& page, const pugi::xml_document& styles, Deck& deck) {
    const char* master = page.attribute((m_n.draw + "master-page-name").c_str()).value();
    const pugi::xml_node root = styles.document_element();
    const Names sn(root);
    const std::string nameAttr = sn.style + "name";
    pugi::xml_node masterPage;
    for (const pugi::xml_node& group : root.children())
      if (is(group, sn.office, "master-styles"))
        for (const pugi::xml_node& mp : group.children())
          if (is(mp, sn.style, "master-page") &&
              std::strcmp(mp.attribute(nameAttr.c_str()).value(), master) == 0)
            masterPage = mp;
    if (!masterPage) return false;
    const char* layout = masterPage.attribute((sn.style + "page-layout-name").c_str()).value();
    for (const pugi::xml_node& group : root.children()) {
      if (!is(group, sn.office, "automatic-styles") && !is(group, sn.office, "styles")) continue;
      for (const pugi::xml_node& pl : group.children()) {
        if (!is(pl, sn.style, "page-layout") ||
            std::strcmp(pl.attribute(nameAttr.c_str()).value(), layout) != 0)
          continue;
        const pugi::xml_node props = pl.child((sn.style + "page-layout-properties").c_str());
        const auto w = lengthEmu(props.attribute((sn.fo + "page-width").c_str()).value());
        const auto h = lengthEmu(props.attribute((sn.fo + "page-height").c_str()).value());
        if (w && h && *w > 0 && *h > 0) {
          deck.slideWidth = *w, deck.slideHeight = *h;
          return true;
        }
      }
    }
    return false;
  }

  bool isShapeElement(const pugi::xml_node& node) const {
    if (is(node, m_n.dr3d, "scene")) return true;
    if (!inNamespace(node, m_n.draw)) return false;
    static const char* shapes[] = {"rect",        "line",    "polyline", "polygon",   "regular-polygon",
                                   "path",        "circle",  "ellipse",  "g",         "page-thumbnail",
                                   "frame",       "measure", "caption",  "connector", "control",
                                   "custom-shape"};
    const char* local = node.name() + m_n.draw.size();
    return std::any_of(std::begin(shapes), std::end(shapes),
                       [&](const char* s) { return std::strcmp(local, s) == 0; });
  }

  // A top-level element of a page as a shape, or none when it is not one
  // (notes, forms, animations).
  std::optional<Shape> readShape(const pugi::xml_node& node, int depth = 0) {
    if (node.type() != pugi::node_element || depth > maxXmlDepth) return std::nullopt;
    // A hyperlink around a shape stands for the shape.
    if (is(node, m_n.draw, "a")) {
      for (const pugi::xml_node& child : node.children())
        if (auto shape = readShape(child, depth + 1)) return shape;
      return std::nullopt;
    }
    if (!isShapeElement(node)) return std::nullopt;
    Shape shape;
    readBox(node, shape, depth);
    if (is(node, m_n.draw, "frame")) {
      // A frame shows one of its children: text, image, object, table...
      // Only a text box gives it text.
      const pugi::xml_node box = node.child((m_n.draw + "text-box").c_str());
      if (box) {
        shape.hasTextFrame = true;
        shape.text = paragraphsOf(box, depth + 1);
      }
    } else if (!is(node, m_n.draw, "g") && !is(node, m_n.draw, "page-thumbnail") &&
               !is(node, m_n.draw, "control") && !is(node, m_n.dr3d, "scene")) {
      // Drawing shapes hold text directly; they have a text frame when they carry some.
      for (const pugi::xml_node& child : node.children())
        if (is(child, m_n.text, "p") || is(child, m_n.text, "h") || is(child, m_n.text, "list")) {
          shape.hasTextFrame = true;
          break;
        }
      if (shape.hasTextFrame) shape.text = paragraphsOf(node, depth + 1);
    }
    return shape;
  }

  // Deep reading: the text of a group's members ("group 2", "group 2.1") and
  // of a table's cells ("table r2c3") below a top-level shape, `where` naming
  // the way down to it.
  void readNested(const pugi::xml_node& node, const QString& where, int depth, std::vector<NestedText>& out) {
    if (node.type() != pugi::node_element || depth > maxXmlDepth) return;
    if (is(node, m_n.draw, "a")) {
      for (const pugi::xml_node& child : node.children())
        if (readShape(child, depth + 1)) return readNested(child, where, depth + 1, out);
      return;
    }
    if (is(node, m_n.draw, "g")) {
      // Only groups lead to a group, so `where` is empty or "group 2[.1...]".
      int number = 0;
      for (const pugi::xml_node& child : node.children()) {
        const auto member = readShape(child, depth + 1);
        if (!member) continue;
        const QString at = groupMemberPlace(where, ++number);
        if (member->hasTextFrame && !member->text.isEmpty()) out.push_back({0, at, member->text});
        readNested(child, at, depth + 1, out);
      }
    } else if (is(node, m_n.draw, "frame")) {
      for (const pugi::xml_node& child : node.children())
        if (is(child, m_n.table, "table")) readTable(child, where, depth + 1, out);
    }
  }

  void readTable(const pugi::xml_node& table, const QString& where, int depth, std::vector<NestedText>& out) {
    int row = 0;
    // Rows sit in the table itself or in header-row, row and row-group containers.
    std::function<void(const pugi::xml_node&, int)> rows = [&](const pugi::xml_node& parent, int level) {
      if (level > maxXmlDepth) return;
      for (const pugi::xml_node& r : parent.children()) {
        if (!is(r, m_n.table, "table-row")) {
          if (is(r, m_n.table, "table-header-rows") || is(r, m_n.table, "table-rows") ||
              is(r, m_n.table, "table-row-group"))
            rows(r, level + 1);
          continue;
        }
        const int first = row + 1;
        row +=
            std::clamp(r.attribute((m_n.table + "number-rows-repeated").c_str()).as_int(1), 1, maxSpaceRun);
        int column = 0;
        for (const pugi::xml_node& c : r.children()) {
          if (!is(c, m_n.table, "table-cell") && !is(c, m_n.table, "covered-table-cell")) continue;
          const int at = column + 1;
          column += std::clamp(c.attribute((m_n.table + "number-columns-repeated").c_str()).as_int(1), 1,
                               maxSpaceRun);
          const QString text = paragraphsOf(c, level + 1);
          if (!text.isEmpty()) out.push_back({0, tableCellPlace(where, first, at), text});
        }
      }
    };
    rows(table, depth);
  }

  // The speaker notes: the text of the notes page's notes frame.
  void readNotes(const pugi::xml_node& notes, std::vector<NestedText>& out) {
    for (const pugi::xml_node& frame : notes.children()) {
      if (!is(frame, m_n.draw, "frame") ||
          std::strcmp(frame.attribute((m_n.presentation + "class").c_str()).value(), "notes") != 0)
        continue;
      const pugi::xml_node box = frame.child((m_n.draw + "text-box").c_str());
      const QString text = box ? paragraphsOf(box, 1) : QString();
      if (!text.isEmpty()) out.push_back({0, QStringLiteral("notes"), text});
    }
  }

  void readBox(const pugi::xml_node& node, Shape& shape, int depth) {
    auto attr = [&](const char* local) {
      return lengthEmu(node.attribute((m_n.svg + local).c_str()).value());
    };
    if (is(node, m_n.draw, "g")) {
      // A group spans its members.
      qint64 left = 0, top = 0, right = 0, bottom = 0;
      bool any = false;
      for (const pugi::xml_node& child : node.children()) {
        const auto member = readShape(child, depth + 1);
        if (!member || !member->hasBox) continue;
        const ShapeBox& b = member->box;
        left = any ? std::min(left, b.x) : b.x, top = any ? std::min(top, b.y) : b.y;
        right = any ? std::max(right, b.x + b.cx) : b.x + b.cx,
        bottom = any ? std::max(bottom, b.y + b.cy) : b.y + b.cy;
        any = true;
      }
      if (any) shape.hasBox = true, shape.box = {left, top, right - left, bottom - top};
      return;
    }
    if (is(node, m_n.draw, "line") || is(node, m_n.draw, "connector") || is(node, m_n.draw, "measure")) {
      const auto x1 = attr("x1"), y1 = attr("y1"), x2 = attr("x2"), y2 = attr("y2");
      if (x1 && y1 && x2 && y2) {
        shape.hasBox = true;
        shape.box = {std::min(*x1, *x2), std::min(*y1, *y2), std::llabs(*x2 - *x1), std::llabs(*y2 - *y1)};
        return;
      }
    }
    const auto w = attr("width"), h = attr("height");
    if (!w || !h) return;
    shape.hasBox = true;
    shape.box = {attr("x").value_or(0), attr("y").value_or(0), *w, *h};
  }

  // The paragraphs below a text container joined by CR.
  QString paragraphsOf(const pugi::xml_node& container, int depth) {
    QString out;
    bool first = true;
    collectParagraphs(container, depth, out, first);
    return out;
  }

  void collectParagraphs(const pugi::xml_node& node, int depth, QString& out, bool& first) {
    if (depth > maxXmlDepth) return;
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (is(child, m_n.text, "p") || is(child, m_n.text, "h")) {
        if (!first) out += QChar(0x0D);
        first = false;
        Paragraph paragraph{out};
        paragraphText(child, depth + 1, paragraph);
        account(out);
      } else if (!isShapeElement(child) && !is(child, m_n.office, "annotation") &&
                 !is(child, m_n.presentation, "notes")) {
        collectParagraphs(child, depth + 1, out, first);  // lists, list items, sections
      }
    }
  }

  // Collapses white space the way paragraph content asks: a run of spaces,
  // tabs and line ends counts as one space, none at the start. A single space
  // at the end stays, as LibreOffice (which writes it so) reads it.
  struct Paragraph {
    QString& out;
    bool afterSpace = true;  // at the start, or after a space

    void literal(const char* utf8) {
      const QString s = QString::fromUtf8(utf8);
      for (QChar c : s) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
          if (afterSpace) continue;
          out += u' ';
          afterSpace = true;
        } else {
          out += c;
          afterSpace = false;
        }
      }
    }
    void exact(const QString& s, bool endsInSpace) {
      out += s;
      afterSpace = endsInSpace;
    }
  };

  void paragraphText(const pugi::xml_node& node, int depth, Paragraph& p) {
    if (depth > maxXmlDepth) return;
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        p.literal(child.value());
      } else if (child.type() != pugi::node_element) {
        continue;
      } else if (is(child, m_n.text, "s")) {
        const int count = std::clamp(child.attribute((m_n.text + "c").c_str()).as_int(1), 1, maxSpaceRun);
        p.exact(QString(count, u' '), true);
      } else if (is(child, m_n.text, "tab")) {
        p.exact(QStringLiteral("\t"), false);  // LibreOffice writes a space after a tab as is
      } else if (is(child, m_n.text, "line-break")) {
        p.exact(QStringLiteral("\v"), false);
      } else if (is(child, m_n.text, "page-number")) {
        // The stored content is a stand-in; the field shows the slide's number.
        p.exact(QString::number(m_pageNumber), false);
      } else if (is(child, m_n.text, "note") || is(child, m_n.text, "ruby-text") ||
                 is(child, m_n.office, "annotation") || isShapeElement(child) || is(child, m_n.draw, "a")) {
        continue;  // not part of the paragraph's own text
      } else {
        paragraphText(child, depth + 1, p);  // spans, links, fields
      }
      account(p.out);
    }
  }

  void account(const QString& out) {
    if (out.size() > maxTextUnits) throw Failure(QStringLiteral("The presentation is too large to read"));
  }

  const Names& m_n;
  bool m_deep;
  int m_pageNumber = 0;
};

pugi::xml_document parseXml(const QByteArray& bytes) {
  pugi::xml_document doc;
  // Whitespace-only text between spans is content (one space), so keep it.
  const auto result = doc.load_buffer(bytes.constData(), std::size_t(bytes.size()),
                                      pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
  if (!result) damaged();
  return doc;
}

}  // namespace

Deck readOdfPresentation(QByteArrayView bytes, ReadDetail detail) {
  const ZipPackage package(bytes);
  if (const auto mimetype = package.read("mimetype")) {
    const QByteArray type = mimetype->trimmed();
    if (type != "application/vnd.oasis.opendocument.presentation" &&
        type != "application/vnd.oasis.opendocument.presentation-template")
      throw Failure(QStringLiteral("The file is an OpenDocument file but not a presentation"));
  }
  // Encrypted packages keep their parts scrambled and say so in the manifest.
  if (const auto manifest = package.read("META-INF/manifest.xml");
      manifest && manifest->contains("encryption-data"))
    throw Failure(QStringLiteral("The presentation is password-protected"));
  const auto content = package.read("content.xml");
  if (!content) damaged();
  const pugi::xml_document doc = parseXml(*content);
  const pugi::xml_node root = doc.document_element();
  const Names names(root);
  pugi::xml_node presentation;
  for (const pugi::xml_node& body : root.children())
    if (is(body, names.office, "body"))
      for (const pugi::xml_node& p : body.children())
        if (is(p, names.office, "presentation")) presentation = p;
  if (!presentation) throw Failure(QStringLiteral("The file is an OpenDocument file but not a presentation"));

  std::optional<pugi::xml_document> styles;
  if (const auto stylesXml = package.read("styles.xml")) {
    styles.emplace();
    if (!styles->load_buffer(stylesXml->constData(), std::size_t(stylesXml->size()))) styles.reset();
  }
  OdfParser parser(names, detail == ReadDetail::Deep || detail == ReadDetail::Display);
  Deck deck = parser.read(presentation, styles ? &*styles : nullptr);
  if (detail == ReadDetail::Display) {
    for (Slide& slide : deck.slides) slide.look = plainSlideLook(slide);
    deck.looksRead = true;
  }
  return deck;
}
