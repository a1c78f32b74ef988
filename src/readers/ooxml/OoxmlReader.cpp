// Reads the .pptx family (.pptx, .pptm, .ppsx, .ppsm, .potx, .potm): slides in
// the order of the presentation's slide list, the top-level shapes of each
// slide in document order, and the text of every shape that has a text body.
#include "readers/ooxml/OoxmlReader.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "base/Failure.h"
#include "readers/PresentationReader.h"
#include "readers/ooxml/ChartReader.h"
#include "readers/ooxml/DiagramReader.h"
#include "readers/ooxml/DrawingText.h"
#include "readers/ooxml/OoxmlParts.h"
#include "readers/ooxml/OoxmlSlideLook.h"
#include "readers/ooxml/PlaceholderKind.h"
#include "readers/ooxml/ShapeElements.h"
#include "readers/ooxml/XmlScanner.h"
#include "readers/zip/ZipArchive.h"

namespace {

using Ns = XmlScanner::Ns;

bool relationshipTypeIs(std::string_view type, std::string_view name) {
  static constexpr std::string_view transitional =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  static constexpr std::string_view strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
  for (const std::string_view base : {transitional, strict})
    if (type.size() == base.size() + name.size() && type.substr(0, base.size()) == base &&
        type.substr(base.size()) == name)
      return true;
  return false;
}

// The relationship types the reader follows, in one form: relationshipTypeIs
// takes either form of these, and no other type ever matches a name it is asked for.
std::string_view knownRelationshipType(std::string_view type) {
  static constexpr std::string_view names[] = {"officeDocument", "slide",      "slideLayout",
                                               "slideMaster",    "notesSlide", "theme"};
  static const std::string types[] = {
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide",
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout",
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster",
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide",
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme"};
  for (size_t i = 0; i < std::size(names); ++i)
    if (relationshipTypeIs(type, names[i])) return types[i];
  return {};
}

struct Relationship {
  std::string id;
  std::string_view type;  // a known type (knownRelationshipType), or empty
  std::string target;     // the part name it resolves to, for internal targets
  bool external = false;
};

// A shape as read from a slide's, layout's or master's shape tree, with what
// box inheritance needs.
struct ReadShape {
  Shape shape;
  bool isPlaceholder = false;
  std::string placeholderType;  // "obj" when the file gives none
  long placeholderIndex = 0;
  // With ReadDetail::Deep: the text of group members and table cells, their
  // shape number not yet set.
  std::vector<NestedText> nested;
};

// Whether a part name has empty, "." or ".." segments to resolve.
bool needsNormalising(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view segment = path.substr(start, slash - start);
    if (segment.empty() || segment == "." || segment == "..") return true;
    start = slash + 1;
  }
  return false;
}

// Resolves "." and ".." in a part name; ".." above the package root stays at the root.
std::string normalisedPartName(std::string_view path) {
  if (!needsNormalising(path)) return std::string(path);  // the usual case, without the segment list
  std::vector<std::string_view> segments;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view segment = path.substr(start, slash - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

std::string percentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    auto hex = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

class PackageReader : public OoxmlParts {
 public:
  PackageReader(const ByteSource& file, ReadDetail detail) : m_zip(file), m_detail(detail) {}
  // With the placeholder kinds, or without (OoxmlDeck::placeholders left empty).
  OoxmlDeck read(bool withPlaceholders);

  // OoxmlParts, for the slide look.
  QByteArray partBytes(const std::string& name) override { return part(name); }
  std::string relatedPart(const std::string& source, std::string_view type) override;
  std::string relationshipTarget(const std::string& source, std::string_view id) override;

 private:
  // What each part of the reading takes: showing reads the shape trees as
  // deep reading does, with the boxes they inherit, and the notes.
  bool readsNested() const { return m_detail == ReadDetail::Deep || m_detail == ReadDetail::Display; }
  bool readsBoxes() const { return m_detail == ReadDetail::WithBoxes || m_detail == ReadDetail::Display; }
  // Which shapes are placeholders, and of what kind: for the boxes they
  // inherit, the notes' body, or the caller. Otherwise the shapes'
  // non-visual properties are passed over unread.
  bool readsPlaceholders() const { return m_withPlaceholders || m_detail != ReadDetail::TextOnly; }

  QByteArray part(const std::string& name);
  // The same into `bytes`, whose memory is used again when it is large enough.
  void part(const std::string& name, QByteArray& bytes);
  std::optional<std::string> existingPart(const std::string& sourcePart, std::string_view target) const;
  const std::vector<Relationship>& relationships(const std::string& sourcePart);
  std::vector<ReadShape> readShapeTreePart(const std::string& name, std::string_view rootElement);
  // The same into `shapes`, which keeps its memory from one slide to the next.
  void readShapeTreePart(const std::string& name, std::string_view rootElement,
                         std::vector<ReadShape>& shapes);
  void readShapeTree(XmlScanner& xml, int depth, std::vector<ReadShape>& out);
  ReadShape readShape(XmlScanner& xml);
  // Deep reading: the members of a group, what a graphic frame's a:graphic
  // holds (the cells of a table, the texts of a diagram or a chart), the
  // speaker notes of a slide.
  void readGroupMember(XmlScanner& xml, int number, std::vector<NestedText>& out);
  void readGraphic(XmlScanner& xml, std::vector<NestedText>& out);
  void readTable(XmlScanner& xml, std::vector<NestedText>& out);
  // The texts of the diagram or chart part a relationship of the shape tree
  // names, read once per part; null when there is none or it cannot be read.
  const std::vector<QString>* graphicTexts(
      std::string_view relationship,
      const std::function<std::vector<QString>(const std::string& part)>& read);
  void readDiagram(std::string_view dataRelationship, std::vector<NestedText>& out);
  void readChart(std::string_view chartRelationship, std::vector<NestedText>& out);
  // The part an internal relationship of the shape tree being read points to; null when none.
  const std::string* treeTarget(std::string_view relationshipId);
  void readNotes(const std::string& slidePart, std::vector<NestedText>& out);
  static std::optional<ShapeBox> readXfrm(XmlScanner& xml);
  const std::vector<ReadShape>& placeholdersOf(const std::string& sourcePart,
                                               std::string_view relationshipType, std::string* partName);
  void inheritBoxes(const std::string& slidePart, std::vector<ReadShape>& shapes);

  ZipArchive m_zip;
  ReadDetail m_detail;
  bool m_withPlaceholders = false;
  std::map<std::string, std::vector<Relationship>> m_relationships;
  std::map<std::string, std::vector<ReadShape>> m_placeholderCache;
  std::string m_text;        // shape text being collected, reused
  QByteArray m_treeBytes;    // the shape-tree part being read, reused
  SlidePlace m_nestedPlace;  // deep reading: the group member being read, the shape itself on the slide
  std::string m_treePart;    // the part whose shape tree is being read
  // Deep reading: the texts of each diagram or chart read (by data or chart
  // part), so that frames showing the same one read it once.
  std::map<std::string, std::vector<QString>> m_graphicTexts;
};

QByteArray PackageReader::part(const std::string& name) {
  QByteArray bytes;
  part(name, bytes);
  return bytes;
}

void PackageReader::part(const std::string& name, QByteArray& bytes) {
  m_zip.read(name, bytes);
  // Package parts are UTF-8, or UTF-16 with a byte order mark.
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE);
    const QString text = decoder(bytes.mid(2));
    bytes = text.toUtf8();
  }
}

std::optional<std::string> PackageReader::existingPart(const std::string& sourcePart,
                                                       std::string_view target) const {
  const size_t slash = sourcePart.rfind('/');
  const size_t folderSize = slash == std::string::npos ? 0 : slash + 1;
  // The usual target, relative and plain, in one string.
  if (!target.empty() && target[0] != '/' && target.find_first_of("\\#") == std::string_view::npos &&
      !needsNormalising(target)) {
    std::string path;
    path.reserve(folderSize + target.size());
    path.append(sourcePart, 0, folderSize).append(target);
    if (m_zip.contains(path)) return path;
  }
  std::string t(target);
  for (char& c : t)
    if (c == '\\') c = '/';
  if (const size_t hash = t.find('#'); hash != std::string::npos) t.resize(hash);
  std::string path;
  if (!t.empty() && t[0] == '/') {
    path = normalisedPartName(t);
  } else {
    path = normalisedPartName(sourcePart.substr(0, folderSize) + t);
  }
  if (m_zip.contains(path)) return path;
  // Targets are URIs: a part name may be percent-encoded in one place and not the other.
  const std::string decoded = percentDecoded(path);
  if (decoded != path && m_zip.contains(decoded)) return decoded;
  return std::nullopt;
}

std::string PackageReader::relationshipTarget(const std::string& source, std::string_view id) {
  try {
    for (const Relationship& r : relationships(source))
      if (r.id == id) return r.external ? std::string() : r.target;
  } catch (const Failure&) {
    // Damaged relationships lead nowhere.
  }
  return {};
}

std::string PackageReader::relatedPart(const std::string& source, std::string_view type) {
  try {
    for (const Relationship& r : relationships(source))
      if (!r.external && !r.target.empty() && relationshipTypeIs(r.type, type)) return r.target;
  } catch (const Failure&) {
    // Damaged relationships lead nowhere.
  }
  return {};
}

const std::vector<Relationship>& PackageReader::relationships(const std::string& sourcePart) {
  if (auto it = m_relationships.find(sourcePart); it != m_relationships.end()) return it->second;
  const size_t slash = sourcePart.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? sourcePart : sourcePart.substr(slash + 1);
  const std::string relsName = folder + "_rels/" + file + ".rels";

  // A damaged relationships part is read once; later asks get what could be read of it.
  auto& out = m_relationships[sourcePart];
  if (m_zip.contains(relsName)) {
    const QByteArray bytes = part(relsName);
    XmlScanner xml(bytes, std::string_view(relsName));
    if (xml.next() != XmlScanner::Token::Start || xml.localName() != "Relationships")
      xml.fail(QStringLiteral("the root element is not a list of relationships"));
    std::string scratch;  // a decoded value, each used before the next is asked for
    while (xml.nextChild(1)) {
      if (xml.localName() != "Relationship") continue;
      Relationship r;
      r.id = xml.attributeText("Id", scratch).value_or(std::string_view());
      r.type = knownRelationshipType(xml.attributeText("Type", scratch).value_or(std::string_view()));
      r.external = xml.attributeText("TargetMode", scratch).value_or(std::string_view()) == "External";
      const std::string_view target = xml.attributeText("Target", scratch).value_or(std::string_view());
      if (!r.external) r.target = existingPart(sourcePart, target).value_or(std::string());
      out.push_back(std::move(r));
    }
  }
  return out;
}

std::optional<ShapeBox> PackageReader::readXfrm(XmlScanner& xml) {
  const int depth = xml.depth();
  std::optional<qint64> x, y, cx, cy;
  while (xml.nextChild(depth)) {
    if (xml.is(Ns::Drawing, "off")) {
      x = integerAttribute(xml, "x");
      y = integerAttribute(xml, "y");
    } else if (xml.is(Ns::Drawing, "ext")) {
      cx = integerAttribute(xml, "cx");
      cy = integerAttribute(xml, "cy");
    }
  }
  if (!x || !y || !cx || !cy) return std::nullopt;
  return ShapeBox{*x, *y, *cx, *cy};
}

// Whether the element just started is one of the shapes a shape tree holds.
bool isShapeElement(const XmlScanner& xml) {
  return isShapeElement(xml.ns(), xml.localName());
}

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void PackageReader::readGraphic(XmlScanner& xml, std::vector<NestedText>& out) {
  // a:graphic / a:graphicData / a:tbl, dgm:relIds or c:chart
  const int graphicDepth = xml.depth();
  while (xml.nextChild(graphicDepth)) {
    if (!xml.is(Ns::Drawing, "graphicData")) continue;
    const int dataDepth = xml.depth();
    while (xml.nextChild(dataDepth)) {
      if (xml.is(Ns::Drawing, "tbl"))
        readTable(xml, out);
      else if (xml.is(Ns::Diagram, "relIds"))
        readDiagram(xml.attributeText("dm", Ns::Relationships).value_or(std::string()), out);
      else if (xml.is(Ns::Chart, "chart"))
        readChart(xml.attributeText("id", Ns::Relationships).value_or(std::string()), out);
    }
  }
}

void PackageReader::readTable(XmlScanner& xml, std::vector<NestedText>& out) {
  // a:tbl / a:tr / a:tc / a:txBody
  const int tableDepth = xml.depth();
  int row = 0;
  while (xml.nextChild(tableDepth)) {
    if (!xml.is(Ns::Drawing, "tr")) continue;
    ++row;
    const int rowDepth = xml.depth();
    int column = 0;
    while (xml.nextChild(rowDepth)) {
      if (!xml.is(Ns::Drawing, "tc")) continue;
      ++column;  // merged cells count too, so that numbers follow the grid
      const int cellDepth = xml.depth();
      std::string text;
      while (xml.nextChild(cellDepth))
        if (xml.is(Ns::Drawing, "txBody")) readTextBody(xml, text);
      if (!text.empty())
        out.push_back({0, SlidePlace::tableCell(m_nestedPlace, row, column), fromUtf8(text)});
    }
  }
}

const std::string* PackageReader::treeTarget(std::string_view relationshipId) {
  if (relationshipId.empty()) return nullptr;
  for (const Relationship& r : relationships(m_treePart))
    if (r.id == relationshipId) return r.external || r.target.empty() ? nullptr : &r.target;
  return nullptr;
}

const std::vector<QString>* PackageReader::graphicTexts(
    std::string_view relationship, const std::function<std::vector<QString>(const std::string& part)>& read) {
  // Diagrams and charts are extra, as the notes are: one that cannot be read
  // leaves its frame without texts. A part several frames show is read once.
  try {
    const std::string* target = treeTarget(relationship);
    if (!target) return nullptr;
    auto cached = m_graphicTexts.find(*target);
    if (cached == m_graphicTexts.end()) cached = m_graphicTexts.emplace(*target, read(*target)).first;
    return &cached->second;
  } catch (const Failure&) {
    return nullptr;
  }
}

void PackageReader::readDiagram(std::string_view dataRelationship, std::vector<NestedText>& out) {
  const std::vector<QString>* texts = graphicTexts(dataRelationship, [this](const std::string& dataPart) {
    std::vector<QString> converted;
    for (const DiagramText& t : readDiagramTexts(
             dataPart,
             [this](const std::string& id) {
               const std::string* target = treeTarget(id);
               return target ? *target : std::string();
             },
             [this](const std::string& name) { return part(name); }))
      converted.push_back(fromUtf8(t.text));
    return converted;
  });
  if (!texts) return;
  int number = 0;
  for (const QString& text : *texts)
    out.push_back({0, SlidePlace::diagramText(m_nestedPlace, ++number), text});
}

void PackageReader::readChart(std::string_view chartRelationship, std::vector<NestedText>& out) {
  const std::vector<QString>* texts = graphicTexts(chartRelationship, [this](const std::string& chartPart) {
    std::vector<QString> converted;
    for (const std::string& t : readChartTexts(part(chartPart), QString::fromStdString(chartPart)))
      converted.push_back(fromUtf8(t));
    return converted;
  });
  if (!texts) return;
  const SlidePlace place = SlidePlace::chart(m_nestedPlace);
  for (const QString& text : *texts) out.push_back({0, place, text});
}

void PackageReader::readGroupMember(XmlScanner& xml, int number, std::vector<NestedText>& out) {
  const SlidePlace place = SlidePlace::groupMember(m_nestedPlace, number);
  // The member's own groups and tables are named inside it, also when reading it fails.
  struct Restore {
    SlidePlace& current;
    SlidePlace outer;
    ~Restore() { current = std::move(outer); }
  } restore{m_nestedPlace, std::exchange(m_nestedPlace, place)};
  ReadShape member = readShape(xml);
  if (member.shape.hasTextFrame && !member.shape.text.isEmpty())
    out.push_back({0, place, std::move(member.shape.text)});
  for (NestedText& n : member.nested) out.push_back(std::move(n));
}

ReadShape PackageReader::readShape(XmlScanner& xml) {
  ReadShape out;
  const bool isSp = xml.localName() == "sp";
  const bool deep = readsNested();
  const bool isGroup = deep && xml.localName() == "grpSp";
  const bool isFrame = deep && xml.localName() == "graphicFrame";
  const bool boxes = readsBoxes();  // else their properties are skipped unread
  const bool placeholders = readsPlaceholders();
  int members = 0;
  const int depth = xml.depth();
  m_text.clear();
  while (xml.nextChild(depth)) {
    const Ns ns = xml.ns();
    const std::string_view local = xml.localName();
    if (isGroup && isShapeElement(xml)) {
      readGroupMember(xml, ++members, out.nested);
      continue;
    }
    if (isGroup && xml.is(Ns::MarkupCompatibility, "AlternateContent")) {
      readAlternateContent(xml, [&](int branchDepth) {
        while (xml.nextChild(branchDepth))
          if (isShapeElement(xml)) readGroupMember(xml, ++members, out.nested);
      });
      continue;
    }
    if (isFrame && xml.is(Ns::Drawing, "graphic")) {
      readGraphic(xml, out.nested);
      continue;
    }
    if (ns != Ns::Presentation && ns != Ns::PowerPoint2010) continue;
    if (placeholders && local.size() > 4 && local.substr(0, 2) == "nv" &&
        local.substr(local.size() - 2) == "Pr") {
      // p:nvSpPr, p:nvPicPr, ...: the placeholder mark sits in their p:nvPr.
      const int nvDepth = xml.depth();
      while (xml.nextChild(nvDepth)) {
        if (xml.localName() != "nvPr") continue;
        const int nvPrDepth = xml.depth();
        while (xml.nextChild(nvPrDepth)) {
          if (!xml.is(Ns::Presentation, "ph")) continue;
          out.isPlaceholder = true;
          out.placeholderType = xml.attributeText("type").value_or("obj");
          out.placeholderIndex = static_cast<long>(integerAttribute(xml, "idx").value_or(0));
        }
      }
    } else if (boxes && (local == "spPr" || local == "grpSpPr")) {
      const int prDepth = xml.depth();
      while (xml.nextChild(prDepth))
        if (xml.is(Ns::Drawing, "xfrm"))
          if (const auto box = readXfrm(xml)) out.shape.hasBox = true, out.shape.box = *box;
    } else if (boxes && local == "xfrm") {  // p:graphicFrame, p14:contentPart
      if (const auto box = readXfrm(xml)) out.shape.hasBox = true, out.shape.box = *box;
    } else if (isSp && local == "txBody" && ns == Ns::Presentation) {
      out.shape.hasTextFrame = true;
      readTextBody(xml, m_text);
    }
  }
  if (out.shape.hasTextFrame) out.shape.text = fromUtf8(m_text);
  return out;
}

void PackageReader::readShapeTree(XmlScanner& xml, int depth, std::vector<ReadShape>& out) {
  while (xml.nextChild(depth)) {
    const Ns ns = xml.ns();
    const std::string_view local = xml.localName();
    if (isShapeElement(ns, local)) {
      out.push_back(readShape(xml));
    } else if (ns == Ns::MarkupCompatibility && local == "AlternateContent") {
      readAlternateContent(xml, [&](int branchDepth) { readShapeTree(xml, branchDepth, out); });
    }
  }
}

std::vector<ReadShape> PackageReader::readShapeTreePart(const std::string& name,
                                                        std::string_view rootElement) {
  std::vector<ReadShape> shapes;
  readShapeTreePart(name, rootElement, shapes);
  return shapes;
}

void PackageReader::readShapeTreePart(const std::string& name, std::string_view rootElement,
                                      std::vector<ReadShape>& shapes) {
  // A deck's shape trees are read one after another, into one buffer, so
  // that each part does not allocate its size again.
  m_treePart = name;
  QByteArray& bytes = m_treeBytes;
  part(name, bytes);
  shapes.clear();
  XmlScanner xml(bytes, std::string_view(name));
  if (xml.next() != XmlScanner::Token::Start || !xml.is(Ns::Presentation, rootElement))
    throw Failure(
        QStringLiteral("The file is damaged: %1 is not a %2 part")
            .arg(QString::fromStdString(name), QString::fromUtf8(rootElement.data(), rootElement.size())));
  while (xml.nextChild(1)) {
    if (!xml.is(Ns::Presentation, "cSld")) continue;
    while (xml.nextChild(2))
      if (xml.is(Ns::Presentation, "spTree")) readShapeTree(xml, 3, shapes);
  }
}

const std::vector<ReadShape>& PackageReader::placeholdersOf(const std::string& sourcePart,
                                                            std::string_view relationshipType,
                                                            std::string* partName) {
  static const std::vector<ReadShape> none;
  partName->clear();
  try {
    for (const Relationship& r : relationships(sourcePart))
      if (!r.external && !r.target.empty() && relationshipTypeIs(r.type, relationshipType)) {
        *partName = r.target;
        break;
      }
  } catch (const Failure&) {
    // As below: without its relationships a shape only misses its position.
  }
  if (partName->empty()) return none;
  auto it = m_placeholderCache.find(*partName);
  if (it == m_placeholderCache.end()) {
    std::vector<ReadShape> placeholders;
    try {
      for (ReadShape& s :
           readShapeTreePart(*partName, relationshipType == "slideLayout" ? "sldLayout" : "sldMaster"))
        if (s.isPlaceholder) placeholders.push_back(std::move(s));
    } catch (const Failure&) {
      // Layouts and masters only give positions; a damaged one leaves shapes without.
    }
    it = m_placeholderCache.emplace(*partName, std::move(placeholders)).first;
  }
  return it->second;
}

void PackageReader::inheritBoxes(const std::string& slidePart, std::vector<ReadShape>& shapes) {
  for (ReadShape& s : shapes) {
    if (s.shape.hasBox || !s.isPlaceholder) continue;
    std::string layoutPart, masterPart;
    const std::vector<ReadShape>& layout = placeholdersOf(slidePart, "slideLayout", &layoutPart);
    // On the layout: the placeholder with the same index (a title has none, so
    // 0), else the one of the same type.
    const ReadShape* match = nullptr;
    for (const ReadShape& l : layout)
      if (l.placeholderIndex == s.placeholderIndex && (!match || l.placeholderType == s.placeholderType))
        match = &l;
    if (!match)
      for (const ReadShape& l : layout)
        if (l.placeholderType == s.placeholderType) {
          match = &l;
          break;
        }
    if (match && match->shape.hasBox) {
      s.shape.hasBox = true;
      s.shape.box = match->shape.box;
      continue;
    }
    if (layoutPart.empty()) continue;
    const std::string_view kind = masterPlaceholderKind(match ? match->placeholderType : s.placeholderType);
    for (const ReadShape& m : placeholdersOf(layoutPart, "slideMaster", &masterPart))
      if (m.shape.hasBox && masterPlaceholderKind(m.placeholderType) == kind) {
        s.shape.hasBox = true;
        s.shape.box = m.shape.box;
        break;
      }
  }
}

void PackageReader::readNotes(const std::string& slidePart, std::vector<NestedText>& out) {
  // The notes are extra: a notes page that cannot be read leaves the slide without them.
  try {
    for (const Relationship& r : relationships(slidePart)) {
      if (r.external || r.target.empty() || !relationshipTypeIs(r.type, "notesSlide")) continue;
      // The speaker notes are the body placeholder of the notes page; the
      // others show the slide, its number, header and footer.
      for (ReadShape& s : readShapeTreePart(r.target, "notes"))
        if (s.isPlaceholder && s.placeholderType == "body" && s.shape.hasTextFrame && !s.shape.text.isEmpty())
          out.push_back({0, SlidePlace::notes(), std::move(s.shape.text)});
      return;
    }
  } catch (const Failure&) {
  }
}

// A placeholder's type as text; the common ones share one string each.
QString placeholderTypeText(const std::string& type) {
  static const std::array<QString, 6> common = {QStringLiteral("title"),    QStringLiteral("body"),
                                                QStringLiteral("obj"),      QStringLiteral("ctrTitle"),
                                                QStringLiteral("subTitle"), QStringLiteral("sldNum")};
  for (const QString& c : common)
    if (c.size() == static_cast<qsizetype>(type.size()) && c == QLatin1StringView(type.data(), c.size()))
      return c;
  return QString::fromStdString(type);
}

OoxmlDeck PackageReader::read(bool withPlaceholders) {
  m_withPlaceholders = withPlaceholders;
  if (!m_zip.contains("_rels/.rels"))
    throw Failure(
        QStringLiteral("The file is a zip archive but not a presentation (it has no package relationships)"));
  std::string mainPart;
  for (const Relationship& r : relationships(""))
    if (!r.external && relationshipTypeIs(r.type, "officeDocument")) {
      if (r.target.empty())
        throw Failure(QStringLiteral("The file is incomplete: its main document part is missing"));
      mainPart = r.target;
      break;
    }
  if (mainPart.empty())
    throw Failure(
        QStringLiteral("The file is a zip archive but not a presentation (it names no main document)"));

  OoxmlDeck result;
  Deck& deck = result.deck;
  deck.boxesRead = readsBoxes();
  deck.looksRead = m_detail == ReadDetail::Display;
  std::optional<OoxmlSlideLook> looks;
  if (deck.looksRead) looks.emplace(*this, mainPart);
  std::vector<std::string> slideIds;  // relationship ids in slide-list order
  {
    const QByteArray bytes = part(mainPart);
    XmlScanner xml(bytes, std::string_view(mainPart));
    if (xml.next() != XmlScanner::Token::Start) xml.fail(QStringLiteral("there is no root element"));
    if (!xml.is(Ns::Presentation, "presentation")) {
      const std::string_view root = xml.localName();
      throw Failure(root == "document"
                        ? QStringLiteral("The file is a word-processing document, not a presentation")
                    : root == "workbook"
                        ? QStringLiteral("The file is a spreadsheet, not a presentation")
                        : QStringLiteral("The file is not a presentation (its main document is not one)"));
    }
    while (xml.nextChild(1)) {
      if (xml.is(Ns::Presentation, "sldIdLst")) {
        while (xml.nextChild(2))
          if (xml.is(Ns::Presentation, "sldId"))
            slideIds.push_back(xml.attributeText("id", Ns::Relationships).value_or(""));
      } else if (xml.is(Ns::Presentation, "sldSz")) {
        const auto cx = integerAttribute(xml, "cx");
        const auto cy = integerAttribute(xml, "cy");
        if (cx && cy && *cx > 0 && *cy > 0) deck.slideWidth = *cx, deck.slideHeight = *cy;
      }
    }
  }

  // By id, sorted, in one allocation; the first of equal ids wins, as it would in a map.
  std::vector<std::pair<std::string_view, const Relationship*>> byId;
  for (const Relationship& r : relationships(mainPart)) byId.emplace_back(r.id, &r);
  std::stable_sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  deck.slides.reserve(slideIds.size());
  if (withPlaceholders) result.placeholders.reserve(slideIds.size());
  std::vector<ReadShape> shapes;
  for (size_t i = 0; i < slideIds.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const auto found =
        std::lower_bound(byId.begin(), byId.end(), std::string_view(slideIds[i]),
                         [](const auto& entry, std::string_view id) { return entry.first < id; });
    const Relationship* rel = found == byId.end() || found->first != slideIds[i] ? nullptr : found->second;
    if (!rel || rel->external || !relationshipTypeIs(rel->type, "slide"))
      throw Failure(QStringLiteral(
                        "The file is damaged: slide %1 of the slide list has no relationship to a slide part")
                        .arg(number));
    if (rel->target.empty())
      throw Failure(QStringLiteral("The file is incomplete: the part of slide %1 is missing").arg(number));
    readShapeTreePart(rel->target, "sld", shapes);
    if (readsBoxes()) inheritBoxes(rel->target, shapes);
    Slide slide;
    slide.shapes.reserve(shapes.size());
    std::vector<QString> placeholders;
    if (withPlaceholders) placeholders.reserve(shapes.size());
    for (ReadShape& s : shapes) {
      slide.shapes.push_back(std::move(s.shape));
      if (withPlaceholders)
        placeholders.push_back(s.isPlaceholder ? placeholderTypeText(s.placeholderType) : QString());
      for (NestedText& n : s.nested) {
        n.shape = static_cast<int>(slide.shapes.size());
        slide.nested.push_back(std::move(n));
      }
    }
    if (readsNested()) readNotes(rel->target, slide.nested);
    if (looks) {
      try {
        slide.look = looks->read(rel->target);
      } catch (const Failure&) {
        // The slide's texts were read; it is shown plain.
      }
      reconcileLook(slide.look, slide);
    }
    deck.slides.push_back(std::move(slide));
    if (withPlaceholders) result.placeholders.push_back(std::move(placeholders));
  }
  return result;
}

}  // namespace

OoxmlDeck readOoxmlDeck(const ByteSource& file, ReadDetail detail) {
  return PackageReader(file, detail).read(true);
}

Deck readOoxmlPresentation(const ByteSource& file, ReadDetail detail) {
  return PackageReader(file, detail).read(false).deck;
}
