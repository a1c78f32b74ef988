// Reads the text of an OpenDocument presentation (.odp, .otp): a zip package
// whose content.xml lists the pages (draw:page) with their shapes, and whose
// styles.xml holds the master pages and their page layouts (the slide size).
#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "base/Failure.h"
#include "readers/PresentationReader.h"
#include "readers/odp/OdfStyles.h"
#include "readers/zip/ZipArchive.h"

namespace {

// Elements descended into below a shape. Real text nests a few levels (lists
// in lists, spans in links); deeper nesting is hostile and is not followed.
constexpr int maxXmlDepth = 256;
// Spaces one text:s element may stand for. Real documents use a handful.
constexpr int maxSpaceRun = 1024;
// UTF-16 code units of text per deck (128 MiB), against inputs that expand
// (many text:s elements) without end.
constexpr qint64 maxTextUnits = qint64(1) << 26;
// Showing: EMU in a hundredth of a point; the weight from which a font is bold;
// the deepest outline level a paragraph can have (0 the first).
constexpr double emuPerHundredthPoint = 127.0;
constexpr int boldWeight = 600;
constexpr int maxListLevel = 8;

[[noreturn]] void damaged() {
  throw Failure(QStringLiteral("The file is damaged and cannot be read"));
}

// The whole entry, or none when the package has no such entry.
std::optional<QByteArray> partOf(ZipArchive& package, std::string_view name) {
  if (!package.contains(name)) return std::nullopt;
  return package.read(name);
}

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

// A cell of a table as reading and showing number it: its row and column
// from 1 (merged and repeated cells count), how many columns it repeats
// over, and whether a merged cell covers it.
struct TableCellAt {
  const pugi::xml_node& cell;
  int row, column, columnsRepeated;
  bool covered;
  int level;  // its depth below the shape
};

// Walks a table's rows, which sit in the table itself or in header-row, row
// and row-group containers: `onRow` for each row (the number of its first
// row, how often it repeats), then `onCell` for each of its cells.
void walkTable(const Names& n, const pugi::xml_node& table, int depth,
               const std::function<void(const pugi::xml_node&, int first, int repeated)>& onRow,
               const std::function<void(const TableCellAt&)>& onCell) {
  int row = 0;
  std::function<void(const pugi::xml_node&, int)> rows = [&](const pugi::xml_node& parent, int level) {
    if (level > maxXmlDepth) return;
    for (const pugi::xml_node& r : parent.children()) {
      if (!is(r, n.table, "table-row")) {
        if (is(r, n.table, "table-header-rows") || is(r, n.table, "table-rows") ||
            is(r, n.table, "table-row-group"))
          rows(r, level + 1);
        continue;
      }
      const int first = row + 1;
      const int repeated =
          std::clamp(r.attribute((n.table + "number-rows-repeated").c_str()).as_int(1), 1, maxSpaceRun);
      row += repeated;
      if (onRow) onRow(r, first, repeated);
      int column = 0;
      for (const pugi::xml_node& c : r.children()) {
        const bool covered = is(c, n.table, "covered-table-cell");
        if (!is(c, n.table, "table-cell") && !covered) continue;
        const int at = column + 1;
        const int columns =
            std::clamp(c.attribute((n.table + "number-columns-repeated").c_str()).as_int(1), 1, maxSpaceRun);
        column += columns;
        onCell(TableCellAt{c, first, at, columns, covered, level + 1});
      }
    }
  };
  rows(table, depth);
}

bool inNamespace(const pugi::xml_node& node, const std::string& prefix) {
  return std::strncmp(node.name(), prefix.data(), prefix.size()) == 0;
}

// The number at the start of `value` (as in "2.5cm", "80%", "0.5 0"), and
// where it ends; none when there is no finite number. It is read the same in
// every locale (where the decimal sign is a comma, the C library's
// conversions would stop at the point).
std::optional<std::pair<double, const char*>> leadingNumber(const char* value) {
  if (!value) return std::nullopt;
  const char* const end = value + std::strlen(value);
  const char* p = value;
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  // Leading blanks and a plus sign are passed over (from_chars takes neither).
  if (end - p >= 2 && *p == '+' && ((p[1] >= '0' && p[1] <= '9') || p[1] == '.')) ++p;
  double number = 0;
  const auto [rest, error] = std::from_chars(p, end, number);
  if (error != std::errc() || !std::isfinite(number)) return std::nullopt;
  return std::pair{number, rest};
}

// The same as a whole number within a million either way, 0 when none
// (percentages and font weights).
int leadingWholeNumber(const char* value) {
  const auto read = leadingNumber(value);
  return read ? static_cast<int>(std::clamp(read->first, -1e6, 1e6)) : 0;
}

// A length such as "2.5cm" in EMU, or none when it cannot be read.
std::optional<qint64> lengthEmu(const char* value) {
  const auto read = leadingNumber(value);
  if (!read) return std::nullopt;
  const auto [number, unit] = *read;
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

// What showing needs of a text's structure, noted while it is read: where
// each paragraph and span lies in the text, and the list each paragraph is in.
struct TextTrace {
  struct Paragraph {
    int start = 0, end = 0;
    pugi::xml_node node;
    int listLevel = 0;  // 0 outside lists, 1 in a list, 2 in a list in a list...
    const char* listStyle = nullptr;
  };
  struct Span {
    int start = 0, end = 0;
    pugi::xml_node node;
  };
  std::vector<Paragraph> paragraphs;
  std::vector<Span> spans;
  // While reading: the lists around the current paragraph.
  int listLevel = 0;
  const char* listStyle = nullptr;
};

class OdfParser {
 public:
  OdfParser(const Names& names, bool deep, const OdfStyles* display = nullptr)
      : m_n(names), m_deep(deep), m_display(display) {}

  Deck read(const pugi::xml_node& presentation, const pugi::xml_document* styles) {
    Deck deck;
    deck.looksRead = m_display != nullptr;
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
            readNested(child, SlidePlace(), 0, slide.nested);
            for (size_t i = first; i < slide.nested.size(); ++i)
              slide.nested[i].shape = static_cast<int>(slide.shapes.size());
          }
        }
      }
      if (m_deep)
        for (const pugi::xml_node& child : page.children())
          if (is(child, m_n.presentation, "notes")) readNotes(child, slide.nested);
      if (m_display) {
        slide.look = pageLook(page);
        reconcileLook(slide.look, slide);
      }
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
  void readNested(const pugi::xml_node& node, const SlidePlace& where, int depth,
                  std::vector<NestedText>& out) {
    if (node.type() != pugi::node_element || depth > maxXmlDepth) return;
    if (is(node, m_n.draw, "a")) {
      for (const pugi::xml_node& child : node.children())
        if (readShape(child, depth + 1)) return readNested(child, where, depth + 1, out);
      return;
    }
    if (is(node, m_n.draw, "g")) {
      // Only groups lead to a group, so `where` is the shape itself or a group member.
      int number = 0;
      for (const pugi::xml_node& child : node.children()) {
        const auto member = readShape(child, depth + 1);
        if (!member) continue;
        const SlidePlace at = SlidePlace::groupMember(where, ++number);
        if (member->hasTextFrame && !member->text.isEmpty()) out.push_back({0, at, member->text});
        readNested(child, at, depth + 1, out);
      }
    } else if (is(node, m_n.draw, "frame")) {
      for (const pugi::xml_node& child : node.children())
        if (is(child, m_n.table, "table")) readTable(child, where, depth + 1, out);
    }
  }

  void readTable(const pugi::xml_node& table, const SlidePlace& where, int depth,
                 std::vector<NestedText>& out) {
    walkTable(m_n, table, depth, nullptr, [&](const TableCellAt& at) {
      const QString text = paragraphsOf(at.cell, at.level);
      if (!text.isEmpty()) out.push_back({0, SlidePlace::tableCell(where, at.row, at.column), text});
    });
  }

  // The speaker notes: the text of the notes page's notes frame.
  void readNotes(const pugi::xml_node& notes, std::vector<NestedText>& out) {
    for (const pugi::xml_node& frame : notes.children()) {
      if (!is(frame, m_n.draw, "frame") ||
          std::strcmp(frame.attribute((m_n.presentation + "class").c_str()).value(), "notes") != 0)
        continue;
      const pugi::xml_node box = frame.child((m_n.draw + "text-box").c_str());
      const QString text = box ? paragraphsOf(box, 1) : QString();
      if (!text.isEmpty()) out.push_back({0, SlidePlace::notes(), text});
    }
  }

  // ---- showing ----

  // Styles a text takes its properties from, nearest first: (family, name).
  using Sources = std::vector<std::pair<const char*, const char*>>;

  const char* attr(const pugi::xml_node& node, const std::string& prefix, const char* local) const {
    const pugi::xml_attribute a = node.attribute((prefix + local).c_str());
    return a ? a.value() : nullptr;
  }

  const char* lookUp(const Sources& sources, const char* kind, const char* attribute) const {
    for (const auto& [family, name] : sources)
      if (name)
        if (const char* value = m_display->property(family, name, kind, attribute)) return value;
    return nullptr;
  }

  // A font size in hundredths of a point; a percentage scales the size its
  // parents give. 0 when none is given.
  int fontSizeOf(const Sources& sources) const {
    double factor = 1.0;
    for (const auto& [family, name] : sources) {
      if (!name) continue;
      for (const char* value : m_display->propertyChain(family, name, "text", "fo:font-size")) {
        const size_t n = std::strlen(value);
        if (n > 0 && value[n - 1] == '%') {
          factor *= leadingNumber(value).value_or(std::pair{0.0, value}).first / 100.0;
        } else if (const auto emu = lengthEmu(value)) {
          return static_cast<int>(std::lround(static_cast<double>(*emu) / emuPerHundredthPoint * factor));
        }
      }
    }
    return 0;
  }

  SlideLook pageLook(const pugi::xml_node& page) {
    SlideLook look;
    int number = 0;
    for (const pugi::xml_node& child : page.children())
      if (readShape(child)) lookOf(child, ++number, SlidePlace(), look, 0);
    return look;
  }

  // The shape's own styles: its presentation style, else its graphic style; and its text style.
  Sources shapeSources(const pugi::xml_node& node) const {
    Sources sources;
    if (const char* name = attr(node, m_n.draw, "text-style-name")) sources.emplace_back("paragraph", name);
    if (const char* name = attr(node, m_n.presentation, "style-name"))
      sources.emplace_back("presentation", name);
    if (const char* name = attr(node, m_n.draw, "style-name")) sources.emplace_back("graphic", name);
    return sources;
  }

  void lookOf(const pugi::xml_node& node, int number, const SlidePlace& where, SlideLook& look, int depth) {
    if (depth > maxXmlDepth) return;
    if (is(node, m_n.draw, "a")) {
      for (const pugi::xml_node& child : node.children())
        if (readShape(child, depth + 1)) return lookOf(child, number, where, look, depth + 1);
      return;
    }
    const std::optional<Shape> shape = readShape(node, depth);
    if (!shape) return;
    ShapeLook s;
    s.shape = number;
    s.where = where;
    s.placed = shape->hasBox;
    s.box = shape->box;
    turnByTransform(node, s);
    if (is(node, m_n.draw, "g")) {
      s.kind = ShapeLook::Kind::Group;
      look.shapes.push_back(std::move(s));
      int member = 0;
      for (const pugi::xml_node& child : node.children())
        if (readShape(child, depth + 1))
          lookOf(child, number, SlidePlace::groupMember(where, ++member), look, depth + 1);
      return;
    }
    const Sources sources = shapeSources(node);
    pugi::xml_node textContainer = node;
    if (is(node, m_n.draw, "frame")) {
      // A frame shows one of its children.
      s.kind = ShapeLook::Kind::Object;
      for (const pugi::xml_node& child : node.children()) {
        if (is(child, m_n.draw, "text-box")) {
          s.kind = ShapeLook::Kind::Text;
          textContainer = child;
          break;
        }
        if (is(child, m_n.draw, "image")) s.kind = ShapeLook::Kind::Picture;
        if (is(child, m_n.draw, "plugin")) s.kind = ShapeLook::Kind::Media;
        if (is(child, m_n.table, "table")) {
          s.kind = ShapeLook::Kind::Table;
          s.table = tableLook(child, where, s.box, depth + 1);
          break;
        }
        if (s.kind != ShapeLook::Kind::Object) break;
      }
    } else if (is(node, m_n.draw, "line") || is(node, m_n.draw, "connector") ||
               is(node, m_n.draw, "measure")) {
      s.kind = ShapeLook::Kind::Line;
    } else {
      s.kind = ShapeLook::Kind::Shape;
      // A drawn shape shows its outline, unless it has no line (a text box written as a shape).
      const char* stroke = lookUp(sources, "graphic", "draw:stroke");
      s.outlined = !stroke || std::strcmp(stroke, "none") != 0;
    }
    if (shape->hasTextFrame) {
      if (s.kind != ShapeLook::Kind::Shape) s.kind = ShapeLook::Kind::Text;
      s.text = textLook(textContainer, depth + 1, sources);
    }
    look.shapes.push_back(std::move(s));
  }

  // A shape turned by draw:transform ("rotate (a) translate (x y)"): its box
  // about the point the turned corner lands on, turned clockwise.
  void turnByTransform(const pugi::xml_node& node, ShapeLook& s) const {
    const char* transform = attr(node, m_n.draw, "transform");
    if (!transform || !s.placed) return;
    const std::string t(transform);
    double angle = 0;
    std::optional<qint64> tx, ty;
    if (const size_t r = t.find("rotate"); r != std::string::npos) {
      const size_t open = t.find('(', r);
      if (open != std::string::npos)
        if (const auto read = leadingNumber(t.c_str() + open + 1)) angle = read->first;
    }
    if (const size_t r = t.find("translate"); r != std::string::npos) {
      const size_t open = t.find('(', r), close = t.find(')', r);
      if (open != std::string::npos && close != std::string::npos && close > open) {
        const std::string inside = t.substr(open + 1, close - open - 1);
        const size_t split = inside.find_first_of(" ,", inside.find_first_not_of(' '));
        if (split != std::string::npos) {
          tx = lengthEmu(inside.substr(0, split).c_str());
          ty = lengthEmu(inside.substr(inside.find_first_not_of(" ,", split)).c_str());
        }
      }
    }
    if (!tx || !ty || !std::isfinite(angle)) return;
    // The corner turns about the origin (counter-clockwise, y down), then moves.
    const double w = static_cast<double>(s.box.cx), h = static_cast<double>(s.box.cy);
    const double cx = *tx + (w / 2) * std::cos(angle) + (h / 2) * std::sin(angle);
    const double cy = *ty - (w / 2) * std::sin(angle) + (h / 2) * std::cos(angle);
    s.box.x = std::llround(cx - w / 2);
    s.box.y = std::llround(cy - h / 2);
    double degrees = std::fmod(-angle * 180.0 / 3.14159265358979323846, 360.0);
    if (degrees < 0) degrees += 360.0;
    s.rotation = degrees;
  }

  TextLook textLook(const pugi::xml_node& container, int depth, const Sources& shape) {
    TextTrace trace;
    TextLook look;
    look.text = paragraphsOf(container, depth, &trace);
    if (trace.paragraphs.empty()) return plainTextLook(look.text);

    // The text box as the shape's style gives it.
    auto length = [&](const char* attribute) -> std::optional<qint64> {
      const char* value = lookUp(shape, "graphic", attribute);
      if (!value) value = lookUp(shape, "graphic", "fo:padding");
      return value ? lengthEmu(value) : std::nullopt;
    };
    look.insetLeft = length("fo:padding-left").value_or(look.insetLeft);
    look.insetTop = length("fo:padding-top").value_or(look.insetTop);
    look.insetRight = length("fo:padding-right").value_or(look.insetRight);
    look.insetBottom = length("fo:padding-bottom").value_or(look.insetBottom);
    if (const char* v = lookUp(shape, "graphic", "draw:textarea-vertical-align"))
      look.anchor = std::strcmp(v, "middle") == 0   ? TextLook::Anchor::Middle
                    : std::strcmp(v, "bottom") == 0 ? TextLook::Anchor::Bottom
                                                    : TextLook::Anchor::Top;
    if (const char* v = lookUp(shape, "graphic", "fo:wrap-option"))
      look.wrap = std::strcmp(v, "no-wrap") != 0;
    const char* shrink = lookUp(shape, "graphic", "style:shrink-to-fit");
    const char* fit = lookUp(shape, "graphic", "draw:fit-to-size");
    look.shrinkToFit =
        (shrink && std::strcmp(shrink, "true") == 0) || (fit && std::strcmp(fit, "shrink-to-fit") == 0);

    const char* shapeStyle = nullptr;
    for (const auto& [family, name] : shape)
      if (std::strcmp(family, "paragraph") != 0 && !shapeStyle) shapeStyle = name;

    for (const TextTrace::Paragraph& traced : trace.paragraphs) {
      ParagraphLook p;
      p.start = traced.start;
      p.length = traced.end - traced.start;
      Sources sources = {{"paragraph", attr(traced.node, m_n.text, "style-name")}};
      // A deeper level of an outline takes its sizes and spacing from its
      // level's style, as the presentation application draws it (smaller
      // text further down), before those of the shape's own style.
      if (traced.listLevel > 1)
        for (const auto& [family, name] : shape)
          if (std::strcmp(family, "presentation") == 0 && name)
            if (const char* level = m_display->outlineLevelStyle(name, traced.listLevel))
              sources.emplace_back("presentation", level);
      sources.insert(sources.end(), shape.begin(), shape.end());
      auto lengthOf = [&](const char* attribute) {
        const char* value = lookUp(sources, "paragraph", attribute);
        return value ? lengthEmu(value).value_or(0) : 0;
      };
      const qint64 margin = lengthOf("fo:margin-left"), indent = lengthOf("fo:text-indent");
      p.marginLeft = margin;
      p.indent = indent;
      if (const char* align = lookUp(sources, "paragraph", "fo:text-align"))
        p.align = std::strcmp(align, "center") == 0 ? ParagraphLook::Align::Centre
                  : (std::strcmp(align, "end") == 0 || std::strcmp(align, "right") == 0)
                      ? ParagraphLook::Align::Right
                  : std::strcmp(align, "justify") == 0 ? ParagraphLook::Align::Justify
                                                       : ParagraphLook::Align::Left;
      p.spaceBefore = static_cast<int>(lengthOf("fo:margin-top") / emuPerHundredthPoint);
      if (const char* height = lookUp(sources, "paragraph", "fo:line-height");
          height && std::strchr(height, '%'))
        p.lineSpacingPercent = std::clamp(leadingWholeNumber(height), 10, 1000);
      p.defaultSize = fontSizeOf(sources);
      if (traced.listLevel > 0) listLook(traced, sources, shapeStyle, margin, p);
      look.paragraphs.push_back(std::move(p));

      // The runs: each span's characters in its style (the innermost span's), the rest in the paragraph's.
      const int n = traced.end - traced.start;
      std::vector<int> owner(static_cast<size_t>(std::max(n, 0)), -1);
      for (size_t k = 0; k < trace.spans.size(); ++k) {
        const TextTrace::Span& span = trace.spans[k];
        for (int i = std::max(span.start, traced.start); i < std::min(span.end, traced.end); ++i)
          if (owner[static_cast<size_t>(i - traced.start)] < 0)
            owner[static_cast<size_t>(i - traced.start)] = static_cast<int>(k);
      }
      for (int i = 0; i < n;) {
        int j = i;
        while (j < n && owner[static_cast<size_t>(j)] == owner[static_cast<size_t>(i)]) ++j;
        Sources runSources = sources;
        if (const int k = owner[static_cast<size_t>(i)]; k >= 0)
          runSources.insert(runSources.begin(),
                            {"text", attr(trace.spans[static_cast<size_t>(k)].node, m_n.text, "style-name")});
        look.runs.push_back(runLook(runSources, traced.start + i, j - i));
        i = j;
      }
    }
    return look;
  }

  RunLook runLook(const Sources& sources, int start, int length) const {
    RunLook run;
    run.start = start;
    run.length = length;
    run.size = fontSizeOf(sources);
    if (const char* name = lookUp(sources, "text", "style:font-name"))
      run.font = m_display->fontFamily(name);
    else if (const char* family = lookUp(sources, "text", "fo:font-family"))
      run.font = QString::fromUtf8(family).remove(QLatin1Char('\''));
    if (run.font.startsWith(QLatin1Char('+')))
      run.font.clear();  // a theme font the converter left unresolved
    if (const char* weight = lookUp(sources, "text", "fo:font-weight"))
      run.bold = std::strcmp(weight, "bold") == 0 || leadingWholeNumber(weight) >= boldWeight;
    if (const char* style = lookUp(sources, "text", "fo:font-style"))
      run.italic = std::strcmp(style, "italic") == 0 || std::strcmp(style, "oblique") == 0;
    if (const char* underline = lookUp(sources, "text", "style:text-underline-style"))
      run.underline = std::strcmp(underline, "none") != 0;
    return run;
  }

  // A paragraph in a list: its bullet or number and margins from the list style's level.
  void listLook(const TextTrace::Paragraph& traced, const Sources& sources, const char* shapeStyle,
                qint64 margin, ParagraphLook& p) const {
    p.level = std::min(traced.listLevel - 1, maxListLevel);
    pugi::xml_node list = m_display->listStyle(traced.listStyle);
    if (!list) list = m_display->listStyle(lookUp(sources, "paragraph", "style:list-style-name"));
    if (!list) list = m_display->listStyle(shapeStyle);
    if (!list) return;
    pugi::xml_node level;
    for (const pugi::xml_node& l : list.children())
      if (l.attribute((m_n.text + "level").c_str()).as_int() == traced.listLevel) level = l;
    if (!level) return;
    // Where the label and the text start: the label-alignment form, else the older one.
    const pugi::xml_node properties = level.child((m_n.style + "list-level-properties").c_str());
    const pugi::xml_node alignment = properties.child((m_n.style + "list-level-label-alignment").c_str());
    if (alignment) {
      p.marginLeft =
          lengthEmu(alignment.attribute((m_n.fo + "margin-left").c_str()).value()).value_or(p.marginLeft);
      p.indent = lengthEmu(alignment.attribute((m_n.fo + "text-indent").c_str()).value()).value_or(p.indent);
    } else {
      const qint64 before =
          lengthEmu(properties.attribute((m_n.text + "space-before").c_str()).value()).value_or(0);
      const qint64 label =
          lengthEmu(properties.attribute((m_n.text + "min-label-width").c_str()).value()).value_or(0);
      p.marginLeft = margin + before + label;
      p.indent = -label;
    }
    const pugi::xml_node text = level.child((m_n.style + "text-properties").c_str());
    if (const char* size = text.attribute((m_n.fo + "font-size").c_str()).value(); std::strchr(size, '%'))
      p.bullet.sizePercent = std::clamp(leadingWholeNumber(size), 10, 400);
    const char* fontName = text.attribute((m_n.style + "font-name").c_str()).value();
    p.bullet.font = *fontName ? m_display->fontFamily(fontName)
                              : QString::fromUtf8(text.attribute((m_n.fo + "font-family").c_str()).value());
    p.bullet.font.remove(QLatin1Char('\''));
    if (is(level, m_n.text, "list-level-style-bullet")) {
      const QString character =
          QString::fromUtf8(level.attribute((m_n.text + "bullet-char").c_str()).value());
      if (!character.isEmpty()) {
        p.bullet.kind = BulletLook::Kind::Character;
        p.bullet.character = character.left(1);
      }
    } else if (is(level, m_n.text, "list-level-style-number")) {
      const std::string format = level.attribute((m_n.style + "num-format").c_str()).value();
      if (format.empty()) return;  // a number style without numbers: no label
      const std::string prefix = level.attribute((m_n.style + "num-prefix").c_str()).value();
      const std::string suffix = level.attribute((m_n.style + "num-suffix").c_str()).value();
      p.bullet.kind = BulletLook::Kind::Number;
      const QString kind = format == "a"   ? QStringLiteral("alphaLc")
                           : format == "A" ? QStringLiteral("alphaUc")
                           : format == "i" ? QStringLiteral("romanLc")
                           : format == "I" ? QStringLiteral("romanUc")
                                           : QStringLiteral("arabic");
      const QString ending = suffix == ")"
                                 ? (prefix == "(" ? QStringLiteral("ParenBoth") : QStringLiteral("ParenR"))
                             : suffix == "." ? QStringLiteral("Period")
                                             : QStringLiteral("Plain");
      p.bullet.numbering = kind + ending;
      p.bullet.startAt = std::clamp(level.attribute((m_n.text + "start-value").c_str()).as_int(1), 1, 32767);
    }
  }

  TableLook tableLook(const pugi::xml_node& table, const SlidePlace& where, const ShapeBox& frame,
                      int depth) {
    TableLook out;
    // Columns may sit in column groups and header columns.
    std::function<void(const pugi::xml_node&, int)> columns = [&](const pugi::xml_node& parent, int level) {
      if (level > maxXmlDepth) return;
      for (const pugi::xml_node& c : parent.children()) {
        if (is(c, m_n.table, "table-column")) {
          const int repeated = std::clamp(
              c.attribute((m_n.table + "number-columns-repeated").c_str()).as_int(1), 1, maxSpaceRun);
          const char* width = m_display->property("table-column", attr(c, m_n.table, "style-name"),
                                                  "table-column", "style:column-width");
          for (int k = 0; k < repeated; ++k) out.columns.push_back(width ? lengthEmu(width).value_or(0) : 0);
        } else if (is(c, m_n.table, "table-columns") || is(c, m_n.table, "table-header-columns") ||
                   is(c, m_n.table, "table-column-group")) {
          columns(c, level + 1);
        }
      }
    };
    columns(table, depth);
    int widest = 0;
    // Rows and cells as the text reader walks them, so that cells have its names.
    auto onRow = [&](const pugi::xml_node& r, int, int repeated) {
      const char* rowStyle = attr(r, m_n.table, "style-name");
      const char* height = m_display->property("table-row", rowStyle, "table-row", "style:row-height");
      if (!height) height = m_display->property("table-row", rowStyle, "table-row", "style:min-row-height");
      for (int k = 0; k < repeated; ++k) out.rows.push_back(height ? lengthEmu(height).value_or(0) : 0);
    };
    walkTable(m_n, table, depth, onRow, [&](const TableCellAt& at) {
      widest = std::max(widest, at.column + at.columnsRepeated - 1);
      if (at.covered) return;
      const pugi::xml_node& c = at.cell;
      TableLook::Cell cell;
      cell.row = at.row - 1;
      cell.column = at.column - 1;
      cell.rowSpan =
          std::clamp(c.attribute((m_n.table + "number-rows-spanned").c_str()).as_int(1), 1, maxSpaceRun);
      cell.columnSpan =
          std::clamp(c.attribute((m_n.table + "number-columns-spanned").c_str()).as_int(1), 1, maxSpaceRun);
      cell.where = SlidePlace::tableCell(where, at.row, at.column);
      cell.text = textLook(c, at.level, {});
      const char* cellStyle = attr(c, m_n.table, "style-name");
      if (const char* v = m_display->property("table-cell", cellStyle, "table-cell", "style:vertical-align"))
        cell.text.anchor = std::strcmp(v, "middle") == 0   ? TextLook::Anchor::Middle
                           : std::strcmp(v, "bottom") == 0 ? TextLook::Anchor::Bottom
                                                           : TextLook::Anchor::Top;
      out.cells.push_back(std::move(cell));
    });
    // Without widths the columns share the frame evenly, as do rows without heights.
    qint64 total = 0;
    for (qint64 w : out.columns) total += w;
    if (total <= 0 && widest > 0) out.columns.assign(static_cast<size_t>(widest), frame.cx / widest);
    qint64 high = 0;
    for (qint64 h : out.rows) high += h;
    if (high <= 0 && !out.rows.empty())
      out.rows.assign(out.rows.size(), frame.cy / static_cast<qint64>(out.rows.size()));
    return out;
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
  // `trace`, when given, notes the paragraphs, spans and lists for showing.
  QString paragraphsOf(const pugi::xml_node& container, int depth, TextTrace* trace = nullptr) {
    QString out;
    bool first = true;
    collectParagraphs(container, depth, out, first, trace);
    return out;
  }

  void collectParagraphs(const pugi::xml_node& node, int depth, QString& out, bool& first, TextTrace* trace) {
    if (depth > maxXmlDepth) return;
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (is(child, m_n.text, "p") || is(child, m_n.text, "h")) {
        if (!first) out += QChar(0x0D);
        first = false;
        const int start = static_cast<int>(out.size());
        Paragraph paragraph{out, trace};
        paragraphText(child, depth + 1, paragraph);
        account(out);
        if (trace)
          trace->paragraphs.push_back(
              {start, static_cast<int>(out.size()), child, trace->listLevel, trace->listStyle});
      } else if (!isShapeElement(child) && !is(child, m_n.office, "annotation") &&
                 !is(child, m_n.presentation, "notes")) {
        // Lists, list items, sections; a list inside a list is a level deeper.
        const bool list = trace && is(child, m_n.text, "list");
        const int level = trace ? trace->listLevel : 0;
        const char* style = trace ? trace->listStyle : nullptr;
        if (list) {
          ++trace->listLevel;
          const char* own = child.attribute((m_n.text + "style-name").c_str()).value();
          if (*own) trace->listStyle = own;
        }
        collectParagraphs(child, depth + 1, out, first, trace);
        if (list) trace->listLevel = level, trace->listStyle = style;
      }
    }
  }

  // Collapses white space the way paragraph content asks: a run of spaces,
  // tabs and line ends counts as one space, none at the start. A single space
  // at the end stays, as LibreOffice (which writes it so) reads it.
  struct Paragraph {
    QString& out;
    TextTrace* trace = nullptr;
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
        const int start = static_cast<int>(p.out.size());
        paragraphText(child, depth + 1, p);  // spans, links, fields
        if (p.trace && is(child, m_n.text, "span"))
          p.trace->spans.push_back({start, static_cast<int>(p.out.size()), child});
      }
      account(p.out);
    }
  }

  void account(const QString& out) {
    if (out.size() > maxTextUnits) throw Failure(QStringLiteral("The presentation is too large to read"));
  }

  const Names& m_n;
  bool m_deep;
  const OdfStyles* m_display;  // showing: the styles the look is read with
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

Deck readOdfPresentation(const ByteSource& file, ReadDetail detail) {
  ZipArchive package(file);
  if (const auto mimetype = partOf(package, "mimetype")) {
    const QByteArray type = mimetype->trimmed();
    if (type != "application/vnd.oasis.opendocument.presentation" &&
        type != "application/vnd.oasis.opendocument.presentation-template")
      throw Failure(QStringLiteral("The file is an OpenDocument file but not a presentation"));
  }
  // Encrypted packages keep their parts scrambled and say so in the manifest.
  if (const auto manifest = partOf(package, "META-INF/manifest.xml");
      manifest && manifest->contains("encryption-data"))
    throw Failure(QStringLiteral("The presentation is password-protected"));
  const auto content = partOf(package, "content.xml");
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
  if (const auto stylesXml = partOf(package, "styles.xml")) {
    styles.emplace();
    if (!styles->load_buffer(stylesXml->constData(), std::size_t(stylesXml->size()))) styles.reset();
  }
  // Showing reads the styles too.
  std::optional<OdfStyles> display;
  if (detail == ReadDetail::Display) display.emplace(doc, styles ? &*styles : nullptr);
  OdfParser parser(names, detail == ReadDetail::Deep || detail == ReadDetail::Display,
                   display ? &*display : nullptr);
  return parser.read(presentation, styles ? &*styles : nullptr);
}
