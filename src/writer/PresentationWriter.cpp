/*
 * Builds a .pptx package in memory from a description of a deck. A PackageBuilder collects the
 * parts in a list, with their content types beside them, and at the end packs the list into a zip
 * archive. An item's XML is made by one recursive method, which also adds the media, diagram and
 * chart parts the item needs and appends to the slide's relationship list. An entry's place in
 * that list is its rId, so lists are only appended to and are written after the XML that uses
 * them. The factories at the end prepare items for the description.
 */
#include "writer/PresentationWriter.h"

#include <zip.h>

#include <QFile>
#include <QSaveFile>
#include <algorithm>

#include "base/Failure.h"

namespace {

// The namespaces and relationship types of one conformance class.
struct Vocabulary {
  // The members are filled by position in the two constants below, so a new one must be added at
  // the same place in both.
  const char* pml;
  const char* dml;
  const char* rel;      // the r: prefix of relationship-id attributes
  const char* relType;  // relationship types are this plus a name
  const char* table;    // graphicData uri of a table
  const char* diagram;  // graphicData uri and namespace of a diagram
  const char* chart;    // graphicData uri and namespace of a chart
};

// The two vocabularies differ in namespaces and relationship types. Content types and the
// namespaces of the package itself are the same for both and stand elsewhere as plain literals.
const Vocabulary transitional{
    "http://schemas.openxmlformats.org/presentationml/2006/main",
    "http://schemas.openxmlformats.org/drawingml/2006/main",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
    "http://schemas.openxmlformats.org/drawingml/2006/table",
    "http://schemas.openxmlformats.org/drawingml/2006/diagram",
    "http://schemas.openxmlformats.org/drawingml/2006/chart",
};

const Vocabulary strictVocabulary{
    "http://purl.oclc.org/ooxml/presentationml/main",
    "http://purl.oclc.org/ooxml/drawingml/main",
    "http://purl.oclc.org/ooxml/officeDocument/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/",
    "http://purl.oclc.org/ooxml/drawingml/table",
    "http://purl.oclc.org/ooxml/drawingml/diagram",
    "http://purl.oclc.org/ooxml/drawingml/chart",
};

const char* const markupCompatibility = "http://schemas.openxmlformats.org/markup-compatibility/2006";
// Named in the Requires attribute of a Choice: a reader that knows this namespace takes the
// Choice, another one takes the Fallback.
const char* const powerPoint2010 = "http://schemas.microsoft.com/office/powerpoint/2010/main";
// Microsoft's extension for the drawn shapes of a diagram, the same in both conformance classes.
const char* const diagramDrawingNamespace = "http://schemas.microsoft.com/office/drawing/2008/diagram";
const char* const diagramDrawingType =
    "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing";
const char* const xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Ends in a dot, so that "presentationml.slide+xml" and the like can be appended directly.
const char* const contentTypeBase = "application/vnd.openxmlformats-officedocument.";

// A 1x1 PNG for pictures that bring no image of their own.
const QByteArray tinyPng = QByteArray::fromRawData(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02"
    "\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xd0\xcb\x3e\x01\x00\x02\x2c\x01"
    "\x62\xa0\x15\x9c\x2d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

// Text for XML content and attribute values. A CR is written as a reference
// so that it survives the line-end normalisation of XML parsers; characters
// XML cannot hold at all (other C0 controls, U+FFFE, U+FFFF) become U+FFFD.
QByteArray escaped(const QString& text) {
  // Works on UTF-16 units. Surrogates lie below 0xFFFE, so the pairs of characters beyond the BMP
  // pass through whole.
  QString clean = text;
  for (QChar& c : clean)
    if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() >= 0xFFFE)
      c = QChar(QChar::ReplacementCharacter);
  const QByteArray utf8 = clean.toUtf8();
  QByteArray out;
  out.reserve(utf8.size());
  // Going byte by byte is enough in UTF-8: the bytes of a multi-byte character are all 0x80 or
  // above and cannot be mistaken for markup. "a<b" gives "a&lt;b".
  for (const char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

QByteArray number(qint64 n) {
  return QByteArray::number(n);
}

// The caller gives the tag with its prefix, since the same offset and extent are wrapped as a:xfrm
// in shapes, p:xfrm in graphic frames and dsp:txXfrm in drawn diagrams.
QByteArray xfrm(const char* tag, const ShapeBox& b) {
  return QByteArray("<") + tag + "><a:off x=\"" + number(b.x) + "\" y=\"" + number(b.y) + "\"/><a:ext cx=\"" +
         number(b.cx) + "\" cy=\"" + number(b.cy) + "\"/></" + tag + ">";
}

struct PlaceholderInfo {
  const char* type;  // nullptr: the default type (a content placeholder)
  int index;         // 0: no idx attribute
  const char* defaultName;
};

// The indexes tie a slide's placeholder to its counterpart on the layout. Content 1, date 10,
// footer 11 and slide number 12 must equal those addMasterLayoutTheme gives the layout; the master
// numbers its own placeholders differently.
PlaceholderInfo placeholderInfo(PresentationWriter::PlaceholderType type) {
  using T = PresentationWriter::PlaceholderType;
  switch (type) {
    case T::Title:
      return {"title", 0, "Title"};
    case T::CenteredTitle:
      return {"ctrTitle", 0, "Title"};
    case T::Subtitle:
      return {"subTitle", 1, "Subtitle"};
    case T::Body:
      return {nullptr, 1, "Content Placeholder"};
    case T::Date:
      return {"dt", 10, "Date Placeholder"};
    case T::Footer:
      return {"ftr", 11, "Footer Placeholder"};
    case T::SlideNumber:
      return {"sldNum", 12, "Slide Number Placeholder"};
  }
  // Reached just for a value outside the enumeration; it is then written like a content
  // placeholder.
  return {nullptr, 1, "Placeholder"};
}

// Leaves out what is at its default: ("title", 0) gives <p:ph type="title"/> and (nullptr, 1)
// gives <p:ph idx="1"/>.
QByteArray placeholderElement(const char* type, int index) {
  QByteArray out = "<p:ph";
  if (type) out += QByteArray(" type=\"") + type + "\"";
  if (index) out += " idx=\"" + number(index) + "\"";
  return out + "/>";
}

// Writes the parts of one package, numbering shape ids per part.
class PackageBuilder {
 public:
  // Keeps a reference to the description, which must outlive the builder. Parts and counters pile
  // up during build, so a builder serves for one package.
  explicit PackageBuilder(const PresentationWriter::Description& deck)
      : m_deck(deck), m_v(deck.strict ? strictVocabulary : transitional) {}

  QByteArray build();

 private:
  // The name is the path inside the package without a leading slash. The data must stay alive and
  // unchanged until the archive is closed, because zipped hands libzip pointers into it.
  struct Part {
    QString name;
    QByteArray data;
    bool compress;
  };

  // Opens the root element and leaves closing it to the caller. The attributes are appended as
  // they are, so they must begin with a space.
  QByteArray rootOpen(const char* element, const char* attributes = "") const {
    return QByteArray(xmlDeclaration) + "<p:" + element + " xmlns:a=\"" + m_v.dml + "\" xmlns:r=\"" +
           m_v.rel + "\" xmlns:p=\"" + m_v.pml + "\"" + attributes + ">";
  }
  QByteArray relType(const char* name) const { return QByteArray(m_v.relType) + name; }

  // A part is compressed when both the caller and the description allow it; storeUncompressed wins
  // over the argument.
  void add(const QString& name, const QByteArray& data, bool compress = true) {
    m_parts.push_back({name, data, compress && !m_deck.storeUncompressed});
  }
  void addRelationships(const QString& partName, const std::vector<std::pair<QByteArray, QByteArray>>& rels);
  // Part names in the content types begin with a slash, which the names in m_parts lack. Parts for
  // which this is not called, such as images and .rels files, fall under the defaults for their
  // extension.
  void addOverride(const QString& partName, const QByteArray& contentType) {
    m_overrides += "<Override PartName=\"/" + escaped(partName) + "\" ContentType=\"" + contentType + "\"/>";
  }

  // Gives the a:p elements alone; textBodyXml puts the body element around them, and chart titles
  // use them directly.
  QByteArray paragraphsXml(const std::vector<PresentationWriter::Paragraph>& paragraphs) const;
  QByteArray textBodyXml(const std::vector<PresentationWriter::Paragraph>& paragraphs, const char* tag) const;
  // Besides returning XML this may add parts, append to rels and take shape ids, so it must be
  // called once per item and in document order.
  QByteArray itemXml(const PresentationWriter::Item& item,
                     std::vector<std::pair<QByteArray, QByteArray>>& rels);
  // Opens p:cSld and p:spTree, both of which the caller has to close. The tree itself takes shape
  // id 1.
  static QByteArray shapeTreeOpen(const char* slideName = nullptr);
  QByteArray slideXml(const PresentationWriter::Slide& slide,
                      std::vector<std::pair<QByteArray, QByteArray>>& rels);
  void addSlide(const PresentationWriter::Slide& slide, int partNumber);
  void addMasterLayoutTheme();
  void addNotesMaster();
  void addNotes(const QString& notes, int partNumber);
  QByteArray themeXml(const char* name) const;
  // The parts of a diagram or chart; their relationships are added to `rels`
  // and the graphicData content is returned.
  QByteArray diagramParts(const PresentationWriter::Item& item, const ShapeBox& box,
                          std::vector<std::pair<QByteArray, QByteArray>>& rels);
  QByteArray chartPart(const PresentationWriter::ChartTexts& texts,
                       std::vector<std::pair<QByteArray, QByteArray>>& rels);
  QByteArray zipped();

  const PresentationWriter::Description& m_deck;
  // Refers to one of the two file-level constants, so it stays valid for the builder's whole life.
  const Vocabulary& m_v;
  std::vector<Part> m_parts;
  QByteArray m_overrides;
  // The next free shape id in the slide being written; slideXml sets it back to 2 because id 1
  // belongs to the shape tree.
  int m_nextShapeId = 2;
  // This counter and the two after it run through the whole package and are not reset per slide,
  // as they form part names: the first picture of the second slide must not overwrite the name of
  // one on the first.
  int m_mediaCount = 0;
  int m_diagramCount = 0;
  int m_chartCount = 0;
  // Set by addNotes and read by build once all slides are added, to decide whether a notes master
  // is needed.
  bool m_hasNotes = false;
};

void PackageBuilder::addRelationships(const QString& partName,
                                      const std::vector<std::pair<QByteArray, QByteArray>>& rels) {
  // The relationships of folder/name.xml live in folder/_rels/name.xml.rels.
  const qsizetype slash = partName.lastIndexOf(QLatin1Char('/'));
  // "ppt/slides/slide1.xml" gives "ppt/slides/_rels/slide1.xml.rels". The slash stays with the
  // folder part, so a name without a folder works as well.
  const QString relsName =
      partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
  QByteArray xml = QByteArray(xmlDeclaration) +
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // Ids follow the order of the list: its first entry is rId1. Callers therefore read rels.size()
  // right after appending to learn the new id, and inserting or reordering entries would break the
  // references already written. Types and targets are not escaped, so they must be ready for an
  // attribute.
  int id = 1;
  for (const auto& [type, target] : rels)
    xml += "<Relationship Id=\"rId" + number(id++) + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
  add(relsName, xml + "</Relationships>");
}

QByteArray PackageBuilder::paragraphsXml(const std::vector<PresentationWriter::Paragraph>& paragraphs) const {
  using Kind = PresentationWriter::Run::Kind;
  QByteArray out;
  // Counts within one call, so the ids start again in each text body. The two hex digits complete
  // the last group of the GUID to twelve: the first field ends in 01, the tenth in 0A. The mask
  // keeps the count to two digits.
  int fieldCount = 0;
  for (const auto& paragraph : paragraphs) {
    out += "<a:p>";
    for (const auto& run : paragraph) {
      switch (run.kind) {
        case Kind::Text:
          out += "<a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>" + escaped(run.text) + "</a:t></a:r>";
          break;
        case Kind::LineBreak:
          out += "<a:br><a:rPr lang=\"en-US\" dirty=\"0\"/></a:br>";
          break;
        case Kind::Field:
          // Field ids are GUIDs; a counter keeps the output reproducible.
          out += "<a:fld id=\"{B6F15528-21DE-4FAA-801E-634DDDAF4B" +
                 QByteArray::number(++fieldCount & 0xFF, 16).toUpper().rightJustified(2, '0') +
                 "}\" type=\"" + escaped(run.fieldType) + "\"><a:rPr lang=\"en-US\"/><a:t>" +
                 escaped(run.text) + "</a:t></a:fld>";
          break;
      }
    }
    // The end properties must follow the runs. They also stand in a paragraph without runs, which
    // is how an empty line is written.
    out += "<a:endParaRPr lang=\"en-US\" dirty=\"0\"/></a:p>";
  }
  // A text body needs at least one paragraph.
  if (paragraphs.empty()) out += "<a:p><a:endParaRPr lang=\"en-US\" dirty=\"0\"/></a:p>";
  return out;
}

// The tag comes with its prefix, as the same body is written as p:txBody in shapes, a:txBody in
// table cells, dgm:t in diagram data and dsp:txBody in drawn diagrams.
QByteArray PackageBuilder::textBodyXml(const std::vector<PresentationWriter::Paragraph>& paragraphs,
                                       const char* tag) const {
  return QByteArray("<") + tag + "><a:bodyPr/><a:lstStyle/>" + paragraphsXml(paragraphs) + "</" + tag + ">";
}

QByteArray PackageBuilder::itemXml(const PresentationWriter::Item& item,
                                   std::vector<std::pair<QByteArray, QByteArray>>& rels) {
  using Kind = PresentationWriter::ItemKind;
  if (!item.fallback.empty()) {
    // The copy loses its fallback so that the recursive call writes the item itself; with the
    // fallback still there the call would come back here without end.
    PresentationWriter::Item choice = item;
    choice.fallback.clear();
    const int firstId = m_nextShapeId;
    QByteArray out = QByteArray("<mc:AlternateContent xmlns:mc=\"") + markupCompatibility +
                     "\"><mc:Choice xmlns:p14=\"" + powerPoint2010 + "\" Requires=\"p14\">" +
                     itemXml(choice, rels) + "</mc:Choice><mc:Fallback>";
    // Both branches describe the same shape, so the fallback takes the same ids.
    const int afterChoice = m_nextShapeId;
    // An example: the next id is 5 and the choice is a group with two children, taking 5 to 7, so
    // afterChoice is 8. The fallback starts at 5 again, and two plain shapes leave the counter at
    // 7.
    m_nextShapeId = firstId;
    for (const auto& f : item.fallback) out += itemXml(f, rels);
    // Goes on after the longer branch, here at 8, so that later shapes collide with neither.
    m_nextShapeId = std::max(m_nextShapeId, afterChoice);
    return out + "</mc:Fallback></mc:AlternateContent>";
  }

  // Taken before the children are written, so a group has a lower id than its members.
  const int id = m_nextShapeId++;
  // An unnamed item is named after its kind and its id less one: the first shape of a slide has id
  // 2 and becomes "TextBox 1". Both names are escaped here, ready for the attribute.
  auto name = [&](const char* fallbackName) {
    return escaped(item.name.isEmpty()
                       ? QString::fromLatin1(fallbackName) + QLatin1Char(' ') + QString::number(id - 1)
                       : item.name);
  };
  auto cNvPr = [&](const char* fallbackName) {
    return "<p:cNvPr id=\"" + number(id) + "\" name=\"" + name(fallbackName) + "\"/>";
  };
  // Items without a box get the default one. Placeholders do not use this value but look at
  // item.box themselves.
  const ShapeBox box = item.box.value_or(PresentationWriter::defaultBox);
  const QByteArray rect = "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>";

  switch (item.kind) {
    case Kind::TextBox:
      return "<p:sp><p:nvSpPr>" + cNvPr("TextBox") + "<p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>" +
             xfrm("a:xfrm", box) + rect + "<a:noFill/></p:spPr>" + textBodyXml(item.paragraphs, "p:txBody") +
             "</p:sp>";
    // A rectangle is written without a text body, so paragraphs set on the item are not used.
    case Kind::Rectangle:
      return "<p:sp><p:nvSpPr>" + cNvPr("Rectangle") + "<p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
             xfrm("a:xfrm", box) + rect + "</p:spPr></p:sp>";
    case Kind::Placeholder: {
      // Without a box of its own the placeholder writes empty shape properties and so takes its
      // position from the layout, which in turn may leave it to the master. Writing the default
      // box here would break that inheritance.
      const PlaceholderInfo ph = placeholderInfo(item.placeholder);
      return "<p:sp><p:nvSpPr>" + cNvPr(ph.defaultName) +
             "<p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>" +
             placeholderElement(ph.type, ph.index) + "</p:nvPr></p:nvSpPr><p:spPr>" +
             (item.box ? xfrm("a:xfrm", *item.box) : QByteArray()) + "</p:spPr>" +
             textBodyXml(item.paragraphs, "p:txBody") + "</p:sp>";
    }
    case Kind::Table: {
      // The first row sets the number of grid columns, so the rows should be equally long. No rows
      // at all gives one column and an empty table.
      const int columns = item.cells.empty() ? 1 : static_cast<int>(item.cells.front().size());
      // Equal shares of the frame, rounded down: 9000000 over 4 columns gives 2250000. The lower
      // bound of 1 avoids a division by zero when the first row has no cells.
      const qint64 columnWidth = box.cx / std::max(columns, 1);
      const qint64 rowHeight = item.cells.empty() ? box.cy : box.cy / static_cast<qint64>(item.cells.size());
      QByteArray out =
          "<p:graphicFrame><p:nvGraphicFramePr>" + cNvPr("Table") +
          "<p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/>"
          "</p:nvGraphicFramePr>" +
          xfrm("p:xfrm", box) + "<a:graphic><a:graphicData uri=\"" + m_v.table +
          "\"><a:tbl><a:tblPr firstRow=\"1\" bandRow=\"1\"/><a:tblGrid>";
      for (int c = 0; c < columns; ++c) out += "<a:gridCol w=\"" + number(columnWidth) + "\"/>";
      out += "</a:tblGrid>";
      // Cell text goes through paragraphs, so a CR in a cell starts a new paragraph there and a
      // vertical tab a line break.
      for (const auto& row : item.cells) {
        out += "<a:tr h=\"" + number(rowHeight) + "\">";
        for (const auto& cell : row)
          out +=
              "<a:tc>" + textBodyXml(PresentationWriter::paragraphs(cell), "a:txBody") + "<a:tcPr/></a:tc>";
        out += "</a:tr>";
      }
      return out + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    }
    case Kind::Group: {
      // The child offset and extent equal the group's own, so the group neither moves nor scales
      // its children: their boxes are in the same coordinates as the group's box.
      const QByteArray groupXfrm = "<a:xfrm><a:off x=\"" + number(box.x) + "\" y=\"" + number(box.y) +
                                   "\"/><a:ext cx=\"" + number(box.cx) + "\" cy=\"" + number(box.cy) +
                                   "\"/><a:chOff x=\"" + number(box.x) + "\" y=\"" + number(box.y) +
                                   "\"/><a:chExt cx=\"" + number(box.cx) + "\" cy=\"" + number(box.cy) +
                                   "\"/></a:xfrm>";
      QByteArray out = "<p:grpSp><p:nvGrpSpPr>" + cNvPr("Group") +
                       "<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>" + groupXfrm + "</p:grpSpPr>";
      // Children use the same relationship list and go on with the same id counter, since both
      // belong to the slide and not to the group.
      for (const auto& child : item.children) out += itemXml(child, rels);
      return out + "</p:grpSp>";
    }
    case Kind::Picture: {
      // The name takes a fresh number for each picture, so two pictures with the same image are
      // stored as two parts.
      const QString media = QStringLiteral("ppt/media/image%1.png").arg(++m_mediaCount);
      add(media, item.png.isEmpty() ? tinyPng : item.png, false);  // media are already compressed
      // The target is relative to the slide's folder, ppt/slides. It has to be appended before the
      // XML below asks for rels.size(): on a slide that so far has just its layout as rId1, this
      // picture becomes rId2.
      rels.emplace_back(relType("image"), "../media/image" + number(m_mediaCount) + ".png");
      return "<p:pic><p:nvPicPr>" + cNvPr("Picture") +
             "<p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill>"
             "<a:blip r:embed=\"rId" +
             number(static_cast<qint64>(rels.size())) +
             "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>" + xfrm("a:xfrm", box) + rect +
             "</p:spPr></p:pic>";
    }
    case Kind::Connector:
      return "<p:cxnSp><p:nvCxnSpPr>" + cNvPr("Straight Connector") +
             "<p:cNvCxnSpPr/><p:nvPr/></p:nvCxnSpPr><p:spPr>" + xfrm("a:xfrm", box) +
             "<a:prstGeom prst=\"line\"><a:avLst/></a:prstGeom></p:spPr></p:cxnSp>";
    case Kind::Diagram:
    case Kind::Chart: {
      const bool diagram = item.kind == Kind::Diagram;
      // Comes before the frame is put together because it adds the parts and relationships that
      // the returned content refers to.
      const QByteArray content = diagram ? diagramParts(item, box, rels) : chartPart(item.chart, rels);
      return "<p:graphicFrame><p:nvGraphicFramePr>" + cNvPr(diagram ? "Diagram" : "Chart") +
             "<p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>" + xfrm("p:xfrm", box) +
             "<a:graphic><a:graphicData uri=\"" + (diagram ? m_v.diagram : m_v.chart) + "\">" + content +
             "</a:graphicData></a:graphic></p:graphicFrame>";
    }
    case Kind::RawXml:
      // Inserted without escaping or checking. It must be well-formed in its place and can use the
      // prefixes a, r and p of the slide's root. The id taken above is not put into it, so ids in
      // raw XML are the caller's concern.
      return item.xml;
  }
  return {};
}

// Writes the four parts a diagram consists of (data, layout, style, colours) and, for a drawn one,
// a fifth with its finished shapes. The parts share one number, and their relationships belong to
// the slide that holds the frame.
QByteArray PackageBuilder::diagramParts(const PresentationWriter::Item& item, const ShapeBox& box,
                                        std::vector<std::pair<QByteArray, QByteArray>>& rels) {
  const QByteArray n = number(++m_diagramCount);
  const QByteArray namespaces = QByteArray(" xmlns:dgm=\"") + m_v.diagram + "\" xmlns:a=\"" + m_v.dml + "\"";
  // Appends a relationship and returns its id. The target must name the part that addPart stores
  // under the same word and number: "data" of the first diagram is diagrams/data1.xml in both.
  auto relate = [&](const QByteArray& type, const QByteArray& part) {
    rels.emplace_back(type, "../diagrams/" + part + n + ".xml");
    return "rId" + number(static_cast<qint64>(rels.size()));
  };
  auto addPart = [&](const char* part, const QByteArray& xml, const QByteArray& contentType) {
    const QString name = QStringLiteral("ppt/diagrams/%1%2.xml").arg(QLatin1String(part)).arg(m_diagramCount);
    add(name, QByteArray(xmlDeclaration) + xml);
    addOverride(name, contentType);
  };
  // The calls stand in statements of their own, which fixes the order of the ids. After the
  // layout's rId1 a first diagram gets rId2 for data, rId3 for layout, rId4 for style, rId5 for
  // colours and, when drawn, rId6 for the drawing.
  const QByteArray data = relate(relType("diagramData"), "data");
  const QByteArray layout = relate(relType("diagramLayout"), "layout");
  const QByteArray style = relate(relType("diagramQuickStyle"), "quickStyle");
  const QByteArray colours = relate(relType("diagramColors"), "colors");
  const QByteArray drawing = item.drawn ? relate(diagramDrawingType, "drawing") : QByteArray();

  // The data: a document point, one point per node with the transitions
  // that connect it to the document, as the presentation application writes them.
  auto modelId = [](int kind, int i) {
    return "{00000000-0000-0000-000" + number(kind) + "-" + QByteArray::number(i).rightJustified(12, '0') +
           "}";
  };
  const QByteArray emptyText =
      "<dgm:t><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang=\"en-US\"/></a:p></dgm:t>";
  QByteArray points =
      "<dgm:pt modelId=\"" + modelId(0, 0) +
      "\" type=\"doc\"><dgm:prSet loTypeId=\"urn:microsoft.com/office/officeart/2005/8/layout/"
      "default\"/><dgm:spPr/>" +
      emptyText + "</dgm:pt>";
  QByteArray connections;
  // A node makes three points and one connection. The connection runs from the document to the
  // node and names both transitions, and the transitions name the connection in turn, so the four
  // ids must use the same k.
  for (size_t i = 0; i < item.nodes.size(); ++i) {
    // Ids count from 1, while srcOrd below, the node's place among its siblings, counts from 0.
    const int k = static_cast<int>(i) + 1;
    points += "<dgm:pt modelId=\"" + modelId(1, k) + "\"><dgm:prSet phldrT=\"[Text]\"/><dgm:spPr/>" +
              textBodyXml(PresentationWriter::paragraphs(item.nodes[i]), "dgm:t") + "</dgm:pt>";
    points += "<dgm:pt modelId=\"" + modelId(2, k) + "\" type=\"parTrans\" cxnId=\"" + modelId(4, k) +
              "\"><dgm:prSet/><dgm:spPr/>" + emptyText + "</dgm:pt>";
    points += "<dgm:pt modelId=\"" + modelId(3, k) + "\" type=\"sibTrans\" cxnId=\"" + modelId(4, k) +
              "\"><dgm:prSet/><dgm:spPr/>" + emptyText + "</dgm:pt>";
    connections += "<dgm:cxn modelId=\"" + modelId(4, k) + "\" srcId=\"" + modelId(0, 0) + "\" destId=\"" +
                   modelId(1, k) + "\" srcOrd=\"" + number(k - 1) + "\" destOrd=\"0\" parTransId=\"" +
                   modelId(2, k) + "\" sibTransId=\"" + modelId(3, k) + "\"/>";
  }
  QByteArray dataXml = "<dgm:dataModel" + namespaces + "><dgm:ptLst>" + points + "</dgm:ptLst><dgm:cxnLst>" +
                       connections + "</dgm:cxnLst><dgm:bg/><dgm:whole/>";
  // Leads a reader from the data to the drawn shapes. The id is that of the slide's relationship
  // to the drawing part; without this extension the drawing would be in the package with nothing
  // in the data pointing to it.
  if (item.drawn)
    dataXml +=
        "<dgm:extLst><a:ext uri=\"http://schemas.microsoft.com/office/drawing/2008/diagram\">"
        "<dsp:dataModelExt xmlns:dsp=\"" +
        QByteArray(diagramDrawingNamespace) + "\" relId=\"" + drawing + "\" minVer=\"" + m_v.diagram +
        "\"/></a:ext></dgm:extLst>";
  addPart("data", dataXml + "</dgm:dataModel>", QByteArray(contentTypeBase) + "drawingml.diagramData+xml");

  // An empty title and description, which the layout, style and colour definitions each begin
  // with.
  const QByteArray header = "<dgm:title val=\"\"/><dgm:desc val=\"\"/>";
  // A small layout definition: a snake arrangement with one text rectangle for each child node of
  // the document. Its uniqueId is the one the document point names as its layout type.
  addPart("layout",
          "<dgm:layoutDef" + namespaces +
              " uniqueId=\"urn:microsoft.com/office/officeart/2005/8/layout/default\">" + header +
              "<dgm:catLst><dgm:cat type=\"list\" pri=\"400\"/></dgm:catLst><dgm:layoutNode name=\"diagram\">"
              "<dgm:alg type=\"snake\"/><dgm:shape/><dgm:presOf/><dgm:forEach name=\"nodes\" axis=\"ch\" "
              "ptType=\"node\"><dgm:layoutNode name=\"node\"><dgm:alg type=\"tx\"/><dgm:shape type=\"rect\"/>"
              "<dgm:presOf axis=\"desc\" ptType=\"node\" st=\"1\" cnt=\"0\"/></dgm:layoutNode></dgm:forEach>"
              "</dgm:layoutNode></dgm:layoutDef>",
          QByteArray(contentTypeBase) + "drawingml.diagramLayout+xml");
  addPart("quickStyle",
          "<dgm:styleDef" + namespaces +
              " uniqueId=\"urn:microsoft.com/office/officeart/2005/8/quickstyle/simple1\">" + header +
              "<dgm:scene3d><a:camera prst=\"orthographicFront\"/><a:lightRig rig=\"threePt\" dir=\"t\"/>"
              "</dgm:scene3d><dgm:styleLbl name=\"node0\"><dgm:scene3d><a:camera prst=\"orthographicFront\"/>"
              "<a:lightRig rig=\"threePt\" dir=\"t\"/></dgm:scene3d><dgm:sp3d/><dgm:txPr/></dgm:styleLbl>"
              "</dgm:styleDef>",
          QByteArray(contentTypeBase) + "drawingml.diagramStyle+xml");
  // Like the style part, this defines the single label node0.
  addPart("colors",
          "<dgm:colorsDef" + namespaces +
              " uniqueId=\"urn:microsoft.com/office/officeart/2005/8/colors/accent1_2\">" + header +
              "<dgm:styleLbl name=\"node0\"><dgm:fillClrLst meth=\"repeat\"><a:schemeClr val=\"accent1\"/>"
              "</dgm:fillClrLst><dgm:linClrLst meth=\"repeat\"><a:schemeClr val=\"lt1\"/></dgm:linClrLst>"
              "</dgm:styleLbl></dgm:colorsDef>",
          QByteArray(contentTypeBase) + "drawingml.diagramColors+xml");

  if (item.drawn) {
    // The shapes as drawn: one box per node, side by side across the frame
    // (positions relative to it).
    const qint64 count = std::max<qint64>(1, static_cast<qint64>(item.nodes.size()));
    // A frame 9000000 wide with three nodes gives boxes of 3000000 at x = 0, 3000000 and 6000000.
    // The frame's own offset is not added.
    const qint64 width = box.cx / count;
    QByteArray shapes;
    for (size_t i = 0; i < item.nodes.size(); ++i) {
      const ShapeBox shapeBox{static_cast<qint64>(i) * width, 0, width, box.cy};
      // The same box is written twice, once for the shape and once as the area of its text.
      shapes += "<dsp:sp modelId=\"" + modelId(5, static_cast<int>(i) + 1) +
                "\"><dsp:nvSpPr><dsp:cNvPr id=\"0\" name=\"\"/><dsp:cNvSpPr/></dsp:nvSpPr><dsp:spPr>" +
                xfrm("a:xfrm", shapeBox) + "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></dsp:spPr>" +
                textBodyXml(PresentationWriter::paragraphs(item.nodes[i]), "dsp:txBody") +
                xfrm("dsp:txXfrm", shapeBox) + "</dsp:sp>";
    }
    // This part belongs to Microsoft's extension, so its content type does not start with
    // contentTypeBase.
    addPart(
        "drawing",
        "<dsp:drawing xmlns:dgm=\"" + QByteArray(m_v.diagram) + "\" xmlns:dsp=\"" + diagramDrawingNamespace +
            "\" xmlns:a=\"" + m_v.dml +
            "\"><dsp:spTree><dsp:nvGrpSpPr><dsp:cNvPr id=\"0\" name=\"\"/><dsp:cNvGrpSpPr/></dsp:nvGrpSpPr>"
            "<dsp:grpSpPr/>" +
            shapes + "</dsp:spTree></dsp:drawing>",
        "application/vnd.ms-office.drawingml.diagramDrawing+xml");
  }
  // The frame's content names four relationships. The drawing is not among them, as it is reached
  // through the extension in the data part.
  return "<dgm:relIds xmlns:dgm=\"" + QByteArray(m_v.diagram) + "\" xmlns:r=\"" + m_v.rel + "\" r:dm=\"" +
         data + "\" r:lo=\"" + layout + "\" r:qs=\"" + style + "\" r:cs=\"" + colours + "\"/>";
}

// Writes a clustered column chart as a part of its own, appends the slide's relationship to it and
// returns the element that refers to it. Texts come from the caller, while the plotted numbers are
// made up here.
QByteArray PackageBuilder::chartPart(const PresentationWriter::ChartTexts& texts,
                                     std::vector<std::pair<QByteArray, QByteArray>>& rels) {
  const QByteArray n = number(++m_chartCount);
  rels.emplace_back(relType("chart"), "../charts/chart" + n + ".xml");
  // Read directly after the append, so it is the id of the chart just added.
  const QByteArray id = "rId" + number(static_cast<qint64>(rels.size()));

  // An empty text gives no title element at all. It serves the chart title and both axis titles.
  auto title = [&](const QString& text) {
    if (text.isEmpty()) return QByteArray();
    return "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/>" +
           paragraphsXml(PresentationWriter::paragraphs(text)) +
           "</c:rich></c:tx><c:overlay val=\"0\"/></c:title>";
  };
  // Cached cell values, as the presentation application keeps them beside the (here absent) workbook.
  auto strings = [](const QByteArray& ref, const std::vector<QString>& values) {
    QByteArray points;
    for (size_t i = 0; i < values.size(); ++i)
      points +=
          "<c:pt idx=\"" + number(static_cast<qint64>(i)) + "\"><c:v>" + escaped(values[i]) + "</c:v></c:pt>";
    return "<c:strRef><c:f>" + ref + "</c:f><c:strCache><c:ptCount val=\"" +
           number(static_cast<qint64>(values.size())) + "\"/>" + points + "</c:strCache></c:strRef>";
  };
  const qint64 rows = static_cast<qint64>(texts.categories.size());
  QByteArray series;
  for (size_t i = 0; i < texts.series.size(); ++i) {
    // Column A holds the categories, so the series start at B. The remainder keeps the name to one
    // letter: series 0 is B, series 23 is Y, and then it starts at B again.
    const QByteArray column(1, static_cast<char>('B' + i % 24));
    QByteArray values;
    // Category r gets the value r + 1 in each series, so three categories plot as 1, 2 and 3.
    for (qint64 r = 0; r < rows; ++r)
      values += "<c:pt idx=\"" + number(r) + "\"><c:v>" + number(r + 1) + "</c:v></c:pt>";
    // Row 1 of the named sheet is for the series names and the data start in row 2, hence rows + 1
    // as the last row. With three categories the first series refers to $B$1 for its name,
    // $A$2:$A$4 for the categories and $B$2:$B$4 for the values.
    series += "<c:ser><c:idx val=\"" + number(static_cast<qint64>(i)) + "\"/><c:order val=\"" +
              number(static_cast<qint64>(i)) + "\"/><c:tx>" +
              strings("Sheet1!$" + column + "$1", {texts.series[i]}) + "</c:tx><c:cat>" +
              strings("Sheet1!$A$2:$A$" + number(rows + 1), texts.categories) +
              "</c:cat><c:val><c:numRef><c:f>Sheet1!$" + column + "$2:$" + column + "$" + number(rows + 1) +
              "</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"" + number(rows) +
              "\"/>" + values + "</c:numCache></c:numRef></c:val></c:ser>";
  }
  // The axes refer to each other by id: 1001 is crossed by 1002 and the reverse. The bar chart
  // lists the same two ids, so a change must be made in all these places.
  auto axis = [&](const char* element, const char* id, const char* position, const char* crosses,
                  const QString& axisTitle) {
    return QByteArray("<c:") + element + "><c:axId val=\"" + id +
           "\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"" +
           position + "\"/>" + title(axisTitle) + "<c:crossAx val=\"" + crosses + "\"/></c:" + element + ">";
  };
  // Without a title, autoTitleDeleted is set to 1, so that an application does not put one of its
  // own, such as the name of a single series, in its place.
  const QByteArray xml =
      QByteArray(xmlDeclaration) + "<c:chartSpace xmlns:c=\"" + m_v.chart + "\" xmlns:a=\"" + m_v.dml +
      "\" xmlns:r=\"" + m_v.rel + "\"><c:chart>" + title(texts.title) + "<c:autoTitleDeleted val=\"" +
      (texts.title.isEmpty() ? "1" : "0") +
      "\"/><c:plotArea><c:layout/><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>"
      "<c:varyColors val=\"0\"/>" +
      series + "<c:axId val=\"1001\"/><c:axId val=\"1002\"/></c:barChart>" +
      axis("catAx", "1001", "b", "1002", texts.categoryAxisTitle) +
      axis("valAx", "1002", "l", "1001", texts.valueAxisTitle) +
      "</c:plotArea><c:plotVisOnly val=\"1\"/></c:chart></c:chartSpace>";
  const QString name = QStringLiteral("ppt/charts/chart%1.xml").arg(m_chartCount);
  add(name, xml);
  addOverride(name, QByteArray(contentTypeBase) + "drawingml.chart+xml");
  return "<c:chart xmlns:c=\"" + QByteArray(m_v.chart) + "\" xmlns:r=\"" + m_v.rel + "\" r:id=\"" + id +
         "\"/>";
}

// The name goes into the attribute unescaped, so it must be plain text without markup characters.
// The tree's zero offsets and extents leave the shapes' coordinates as they are.
QByteArray PackageBuilder::shapeTreeOpen(const char* slideName) {
  return (slideName ? QByteArray("<p:cSld name=\"") + slideName + "\">" : QByteArray("<p:cSld>")) +
         "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
         "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";
}

QByteArray PackageBuilder::slideXml(const PresentationWriter::Slide& slide,
                                    std::vector<std::pair<QByteArray, QByteArray>>& rels) {
  // Shape ids need to be unique within a part, not across the package, so each slide starts again
  // after the tree's id 1.
  m_nextShapeId = 2;
  QByteArray xml = rootOpen("sld") + shapeTreeOpen();
  for (const auto& item : slide.items) xml += itemXml(item, rels);
  return xml + "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
}

// Writes a slide with its relationships, its content type and, if it has any, its notes. The
// number goes into the part names of slide and notes alike; the order of the show is set in build.
void PackageBuilder::addSlide(const PresentationWriter::Slide& slide, int partNumber) {
  const QString name = QStringLiteral("ppt/slides/slide%1.xml").arg(partNumber);
  // The layout comes first and is therefore rId1 on each slide; relationships of items follow from
  // rId2.
  std::vector<std::pair<QByteArray, QByteArray>> rels{
      {relType("slideLayout"), "../slideLayouts/slideLayout1.xml"}};
  // Fills rels on the way, which is why the relationships are written further down. Parts
  // belonging to items enter the list before the slide itself.
  add(name, slideXml(slide, rels));
  if (!slide.notes.isEmpty()) {
    // Appended after the items, so the ids already written into the slide's XML stay right.
    rels.emplace_back(relType("notesSlide"), "../notesSlides/notesSlide" + number(partNumber) + ".xml");
    addNotes(slide.notes, partNumber);
  }
  addRelationships(name, rels);
  addOverride(name, QByteArray(contentTypeBase) + "presentationml.slide+xml");
}

// Notes and slide point at each other: addSlide has made the relationship to the notes, and the
// one back to the slide is made here, with the same number on both sides.
void PackageBuilder::addNotes(const QString& notes, int partNumber) {
  m_hasNotes = true;
  const QString name = QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(partNumber);
  // Has exactly two shapes with the fixed ids 2 and 3, so the id counter of the slide is not
  // touched. The notes' text goes into the body placeholder.
  QByteArray xml = rootOpen("notes") + shapeTreeOpen() +
                   "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Slide Image Placeholder 1\"/><p:cNvSpPr>"
                   "<a:spLocks noGrp=\"1\" noRot=\"1\" noChangeAspect=\"1\"/></p:cNvSpPr><p:nvPr>"
                   "<p:ph type=\"sldImg\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>"
                   "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Notes Placeholder 2\"/><p:cNvSpPr>"
                   "<a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"body\" idx=\"1\"/></p:nvPr>"
                   "</p:nvSpPr><p:spPr/>" +
                   textBodyXml(PresentationWriter::paragraphs(notes), "p:txBody") +
                   "</p:sp></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:notes>";
  add(name, xml);
  addRelationships(name, {{relType("notesMaster"), "../notesMasters/notesMaster1.xml"},
                          {relType("slide"), "../slides/slide" + number(partNumber) + ".xml"}});
  addOverride(name, QByteArray(contentTypeBase) + "presentationml.notesSlide+xml");
}

// The name is inserted unescaped, so it must hold no markup characters. Master and notes master
// get themes that differ in name alone.
QByteArray PackageBuilder::themeXml(const char* name) const {
  // The three entries of each style list are required by the presentation applications.
  QByteArray colours;
  // The twelve slots of a colour scheme, in the order the schema asks for; the loop below writes
  // them as they stand.
  const std::pair<const char*, const char*> scheme[] = {
      {"dk1", "<a:sysClr val=\"windowText\" lastClr=\"000000\"/>"},
      {"lt1", "<a:sysClr val=\"window\" lastClr=\"FFFFFF\"/>"},
      {"dk2", "<a:srgbClr val=\"1F497D\"/>"},
      {"lt2", "<a:srgbClr val=\"EEECE1\"/>"},
      {"accent1", "<a:srgbClr val=\"4F81BD\"/>"},
      {"accent2", "<a:srgbClr val=\"C0504D\"/>"},
      {"accent3", "<a:srgbClr val=\"9BBB59\"/>"},
      {"accent4", "<a:srgbClr val=\"8064A2\"/>"},
      {"accent5", "<a:srgbClr val=\"4BACC6\"/>"},
      {"accent6", "<a:srgbClr val=\"F79646\"/>"},
      {"hlink", "<a:srgbClr val=\"0000FF\"/>"},
      {"folHlink", "<a:srgbClr val=\"800080\"/>"},
  };
  for (const auto& [element, colour] : scheme)
    colours += QByteArray("<a:") + element + ">" + colour + "</a:" + element + ">";
  // phClr stands for the colour that the shape using the style brings along, so one fill serves
  // all entries.
  const QByteArray fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  // 9525 EMU are 0.75 pt, at 12700 EMU to the point.
  const QByteArray line = "<a:ln w=\"9525\">" + fill + "</a:ln>";
  const QByteArray effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
  const QByteArray font = "<a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
  return QByteArray(xmlDeclaration) + "<a:theme xmlns:a=\"" + m_v.dml + "\" name=\"" + name +
         "\"><a:themeElements><a:clrScheme name=\"Office\">" + colours +
         "</a:clrScheme><a:fontScheme name=\"Office\"><a:majorFont>" + font + "</a:majorFont><a:minorFont>" +
         font + "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Office\"><a:fillStyleLst>" + fill + fill +
         fill + "</a:fillStyleLst><a:lnStyleLst>" + line + line + line + "</a:lnStyleLst><a:effectStyleLst>" +
         effect + effect + effect + "</a:effectStyleLst><a:bgFillStyleLst>" + fill + fill + fill +
         "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></"
         "a:theme>";
}

// Adds the one master, the one layout and the theme that all slides share. Their part names and
// rIds are fixed, and addSlide, slideXml's placeholders and build rely on them.
void PackageBuilder::addMasterLayoutTheme() {
  // A null box leaves the shape properties empty, so the placeholder inherits its position. Name
  // and text are inserted unescaped and come from literals.
  auto placeholder = [](int id, const char* name, const char* type, int index, const ShapeBox* box,
                        const char* text) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + number(id) + "\" name=\"" + name +
           "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>" + placeholderElement(type, index) +
           "</p:nvPr></p:nvSpPr><p:spPr>" + (box ? xfrm("a:xfrm", *box) : QByteArray()) +
           "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" + text +
           "</a:t></a:r></a:p></p:txBody></p:sp>";
  };
  const QByteArray clrMap =
      "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
      "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
      "folHlink=\"folHlink\"/>";

  // The master gives all five placeholders a box, as there is nothing above it to inherit from.
  // Its layout list refers to rId1, so the layout must stay first in the relationships below. The
  // layout's id has to differ from the master's 2147483648 in presentation.xml.
  const QByteArray master =
      rootOpen("sldMaster") + shapeTreeOpen() +
      placeholder(2, "Title Placeholder 1", "title", 0, &PresentationWriter::masterTitleBox,
                  "Click to edit Master title style") +
      placeholder(3, "Text Placeholder 2", "body", 1, &PresentationWriter::masterBodyBox,
                  "Click to edit Master text styles") +
      placeholder(4, "Date Placeholder 3", "dt", 2, &PresentationWriter::masterDateBox, "") +
      placeholder(5, "Footer Placeholder 4", "ftr", 3, &PresentationWriter::masterFooterBox, "") +
      placeholder(6, "Slide Number Placeholder 5", "sldNum", 4, &PresentationWriter::masterNumberBox, "") +
      "</p:spTree></p:cSld>" + clrMap +
      "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>";
  add(QStringLiteral("ppt/slideMasters/slideMaster1.xml"), master);
  addRelationships(QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
                   {{relType("slideLayout"), "../slideLayouts/slideLayout1.xml"},
                    {relType("theme"), "../theme/theme1.xml"}});
  addOverride(QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
              QByteArray(contentTypeBase) + "presentationml.slideMaster+xml");

  // Only the title has a box here; the other placeholders take theirs from the master. The indexes
  // 1, 10, 11 and 12 are those placeholderInfo gives the placeholders on slides.
  const QByteArray layout =
      rootOpen("sldLayout", " type=\"obj\" preserve=\"1\"") + shapeTreeOpen("Title and Content") +
      placeholder(2, "Title 1", "title", 0, &PresentationWriter::layoutTitleBox,
                  "Click to edit Master title style") +
      placeholder(3, "Content Placeholder 2", nullptr, 1, nullptr, "Click to edit Master text styles") +
      placeholder(4, "Date Placeholder 3", "dt", 10, nullptr, "") +
      placeholder(5, "Footer Placeholder 4", "ftr", 11, nullptr, "") +
      placeholder(6, "Slide Number Placeholder 5", "sldNum", 12, nullptr, "") +
      "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
  add(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), layout);
  addRelationships(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
                   {{relType("slideMaster"), "../slideMasters/slideMaster1.xml"}});
  addOverride(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
              QByteArray(contentTypeBase) + "presentationml.slideLayout+xml");

  add(QStringLiteral("ppt/theme/theme1.xml"), themeXml("Office Theme"));
  addOverride(QStringLiteral("ppt/theme/theme1.xml"), QByteArray(contentTypeBase) + "theme+xml");
}

// Called at most once per package, after the slides. The notes master has an empty shape tree and
// a theme part of its own, theme2, rather than sharing theme1.
void PackageBuilder::addNotesMaster() {
  const QByteArray xml =
      rootOpen("notesMaster") + shapeTreeOpen() +
      "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
      "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
      "hlink=\"hlink\" folHlink=\"folHlink\"/></p:notesMaster>";
  add(QStringLiteral("ppt/notesMasters/notesMaster1.xml"), xml);
  addRelationships(QStringLiteral("ppt/notesMasters/notesMaster1.xml"),
                   {{relType("theme"), "../theme/theme2.xml"}});
  addOverride(QStringLiteral("ppt/notesMasters/notesMaster1.xml"),
              QByteArray(contentTypeBase) + "presentationml.notesMaster+xml");
  add(QStringLiteral("ppt/theme/theme2.xml"), themeXml("Notes Theme"));
  addOverride(QStringLiteral("ppt/theme/theme2.xml"), QByteArray(contentTypeBase) + "theme+xml");
}

// The order of the steps matters: slides settle whether notes exist, the relationship list settles
// the ids in presentation.xml, the content types need all overrides, and the caller's part
// overrides come last so that they can change anything made before.
QByteArray PackageBuilder::build() {
  const int slideCount = static_cast<int>(m_deck.slides.size());
  std::vector<int> partNumbers = m_deck.slidePartNumbers;
  // Slides without a given part number get their position: four slides with the numbers {5, 2}
  // become {5, 2, 3, 4}. The numbers name the parts, so they have to be distinct.
  for (int i = static_cast<int>(partNumbers.size()); i < slideCount; ++i) partNumbers.push_back(i + 1);

  addMasterLayoutTheme();
  for (int i = 0; i < slideCount; ++i) addSlide(m_deck.slides[i], partNumbers[i]);
  // An orphan slide is a complete part that presentation.xml neither lists nor relates to. It
  // takes the lowest number not in use: with {1, 2, 4} it becomes slide3.xml.
  if (m_deck.orphanSlide) {
    int orphanNumber = 1;
    while (std::find(partNumbers.begin(), partNumbers.end(), orphanNumber) != partNumbers.end())
      ++orphanNumber;
    addSlide(*m_deck.orphanSlide, orphanNumber);
  }
  // Must wait until all slides are added, the orphan included, because its notes need the master
  // too.
  if (m_hasNotes) addNotesMaster();

  // presentation.xml and its relationships: master first, then the slides in list order.
  std::vector<std::pair<QByteArray, QByteArray>> rels{
      {relType("slideMaster"), "slideMasters/slideMaster1.xml"}};
  QByteArray slideList;
  // Slide ids start at 256, the lowest the format allows. With the master as rId1, two slides get
  // ids 256 and 257 with rId2 and rId3, whatever their part numbers are; this list alone sets the
  // order of the show.
  for (int i = 0; i < slideCount; ++i) {
    rels.emplace_back(relType("slide"), "slides/slide" + number(partNumbers[i]) + ".xml");
    slideList += "<p:sldId id=\"" + number(256 + i) + "\" r:id=\"rId" +
                 number(static_cast<qint64>(rels.size())) + "\"/>";
  }
  rels.emplace_back(relType("theme"), "theme/theme1.xml");
  QByteArray notesMasterList;
  // The relationship is appended last, after the theme, although the element itself must stand
  // between the master list and the slide list in presentation.xml.
  if (m_hasNotes) {
    rels.emplace_back(relType("notesMaster"), "notesMasters/notesMaster1.xml");
    notesMasterList = "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId" +
                      number(static_cast<qint64>(rels.size())) + "\"/></p:notesMasterIdLst>";
  }
  // A deck without slides leaves out the slide list instead of writing an empty one. The id rId1
  // is the master's, the first entry of rels.
  const QByteArray presentation =
      rootOpen("presentation", m_deck.strict ? " conformance=\"strict\"" : "") +
      "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>" +
      notesMasterList + (slideList.isEmpty() ? QByteArray() : "<p:sldIdLst>" + slideList + "</p:sldIdLst>") +
      "<p:sldSz cx=\"" + number(m_deck.slideWidth) + "\" cy=\"" + number(m_deck.slideHeight) +
      "\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/><p:defaultTextStyle/></p:presentation>";
  add(QStringLiteral("ppt/presentation.xml"), presentation);
  addRelationships(QStringLiteral("ppt/presentation.xml"), rels);
  addOverride(QStringLiteral("ppt/presentation.xml"),
              QByteArray(contentTypeBase) + "presentationml.presentation.main+xml");

  // The package's own relationships, from which a reader finds presentation.xml. The target has no
  // "../", as it is relative to the root.
  add(QStringLiteral("_rels/.rels"),
      QByteArray(xmlDeclaration) +
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" +
          relType("officeDocument") + "\" Target=\"ppt/presentation.xml\"/></Relationships>");
  // Built once the last addOverride call is done; an override added later would not be in it.
  const QByteArray contentTypes =
      QByteArray(xmlDeclaration) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
      m_overrides + "</Types>";
  // The content types come first in the archive, as the packaging applications write them.
  m_parts.insert(m_parts.begin(),
                 Part{QStringLiteral("[Content_Types].xml"), contentTypes, !m_deck.storeUncompressed});

  // Given data replaces a part in place, keeping its position and compression, or adds a new part
  // if there is none of that name. No data removes the part, and does nothing if it does not
  // exist. The content types are not adjusted, so a new part falls under the default for its
  // extension unless [Content_Types].xml is replaced as well.
  for (const auto& override : m_deck.partOverrides) {
    const QString& name = override.first;
    const std::optional<QByteArray>& data = override.second;
    auto it = std::find_if(m_parts.begin(), m_parts.end(), [&](const Part& p) { return p.name == name; });
    if (it != m_parts.end()) {
      if (data)
        it->data = *data;
      else
        m_parts.erase(it);
    } else if (data) {
      add(name, *data);
    }
  }
  return zipped();
}

// Packs the parts into an archive held in memory and returns its bytes. Most libzip calls here
// pass on ownership just when they succeed, so each way out has its own clean-up.
QByteArray PackageBuilder::zipped() {
  // A fixed time stamp makes the same description give the same bytes.
  const time_t fixedTime = 1262304000;  // 2010-01-01
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) throw Failure(QStringLiteral("Out of memory"));
  // On success the archive owns the buffer; on failure it is still ours and must be freed here.
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(buffer);
    throw Failure(QString::fromUtf8(zip_error_strerror(&error)));
  }
  // Takes a second reference to the buffer, since closing or discarding the archive gives up the
  // first. From here on each way out has to free it once.
  zip_source_keep(buffer);  // read the archive back after zip_close
  for (const Part& part : m_parts) {
    // The last argument, 0, tells libzip not to free the bytes. It reads them no earlier than
    // zip_close, so m_parts must not change during this method.
    zip_source_t* data = zip_source_buffer(archive, part.data.constData(), part.data.size(), 0);
    const QByteArray name = part.name.toUtf8();
    const zip_int64_t index = data ? zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // A source that could not be added still belongs to us; one that was added goes with the
      // archive.
      if (data) zip_source_free(data);
      zip_discard(archive);
      zip_source_free(buffer);
      throw Failure(QStringLiteral("Cannot add %1 to the package").arg(part.name));
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             part.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), fixedTime, 0);
  }
  if (zip_close(archive) != 0) {
    // The message belongs to the archive, so it is copied before the archive is discarded. A
    // failed zip_close leaves the archive open, which is why the discard is needed.
    const QString reason = QString::fromUtf8(zip_strerror(archive));
    zip_discard(archive);
    zip_source_free(buffer);
    throw Failure(reason);
  }
  QByteArray out;
  zip_stat_t st;
  zip_stat_init(&st);
  // Goes on only if the size is known and the buffer can be opened again for reading; otherwise
  // out stays empty.
  if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0) {
    out.resize(static_cast<qsizetype>(st.size));
    const zip_int64_t read = zip_source_read(buffer, out.data(), st.size);
    zip_source_close(buffer);
    // A short read is turned into an empty result, so that the one check below reports all
    // failures of reading back.
    if (read != static_cast<zip_int64_t>(st.size)) out.clear();
  }
  zip_source_free(buffer);
  if (out.isEmpty()) throw Failure(QStringLiteral("Cannot write the package"));
  return out;
}

}  // namespace

// Splits text the way presentation files hold it: a CR ends a paragraph and a vertical tab breaks
// a line inside one. "a", VT, "b", CR, CR, "c" gives three paragraphs: a, break, b; an empty one;
// and c. An empty text gives one empty paragraph, not none.
std::vector<PresentationWriter::Paragraph> PresentationWriter::paragraphs(const QString& text) {
  std::vector<Paragraph> out;
  for (const QString& paragraph : text.split(QChar(0x0D))) {
    Paragraph runs;
    const QStringList lines = paragraph.split(QChar(0x0B));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      // Breaks go between lines, and empty lines add no run, so two vertical tabs in a row become
      // two breaks with nothing between them.
      if (i > 0) runs.push_back(Run::lineBreak());
      if (!lines[i].isEmpty()) runs.push_back(Run::plain(lines[i]));
    }
    out.push_back(std::move(runs));
  }
  return out;
}

PresentationWriter::Item PresentationWriter::Item::textBox(const QString& text, std::optional<ShapeBox> box) {
  Item item;
  item.kind = ItemKind::TextBox;
  // Qualified because the item has a member of the same name, which would hide the function.
  item.paragraphs = PresentationWriter::paragraphs(text);
  item.box = box;
  return item;
}

PresentationWriter::Item PresentationWriter::Item::rectangle(std::optional<ShapeBox> box) {
  Item item;
  item.kind = ItemKind::Rectangle;
  item.box = box;
  return item;
}

// Leaves the box unset, so the placeholder sits where the layout puts it until the caller sets
// one.
PresentationWriter::Item PresentationWriter::Item::placeholderShape(PlaceholderType type,
                                                                    const QString& text) {
  Item item;
  item.kind = ItemKind::Placeholder;
  item.placeholder = type;
  item.paragraphs = PresentationWriter::paragraphs(text);
  return item;
}

// Takes the cells row by row. The box stays unset, so the table fills the default box.
PresentationWriter::Item PresentationWriter::Item::table(std::vector<std::vector<QString>> cells) {
  Item item;
  item.kind = ItemKind::Table;
  item.cells = std::move(cells);
  return item;
}

// The children are moved in with their own boxes, which are slide coordinates and not relative to
// the group.
PresentationWriter::Item PresentationWriter::Item::group(std::vector<Item> children) {
  Item item;
  item.kind = ItemKind::Group;
  item.children = std::move(children);
  return item;
}

// Leaves png empty, for which the writer puts in its 1x1 image; a caller can set png and the box
// afterwards.
PresentationWriter::Item PresentationWriter::Item::picture() {
  Item item;
  item.kind = ItemKind::Picture;
  return item;
}

PresentationWriter::Item PresentationWriter::Item::connector() {
  Item item;
  item.kind = ItemKind::Connector;
  return item;
}

// drawn decides whether the finished shapes are written beside the diagram's data, as a reader
// that does not lay out diagrams itself needs them.
PresentationWriter::Item PresentationWriter::Item::diagram(std::vector<QString> nodes, bool drawn) {
  Item item;
  item.kind = ItemKind::Diagram;
  item.nodes = std::move(nodes);
  item.drawn = drawn;
  return item;
}

PresentationWriter::Item PresentationWriter::Item::chartFrame(ChartTexts texts) {
  Item item;
  item.kind = ItemKind::Chart;
  item.chart = std::move(texts);
  return item;
}

// For markup the other kinds cannot express; it reaches the slide byte for byte.
PresentationWriter::Item PresentationWriter::Item::rawXml(const QByteArray& xml) {
  Item item;
  item.kind = ItemKind::RawXml;
  item.xml = xml;
  return item;
}

// Uses a fresh builder for each call, so numbering starts anew and the same description gives the
// same package. Throws Failure when the archive cannot be made.
QByteArray PresentationWriter::write(const Description& deck) {
  return PackageBuilder(deck).build();
}

void PresentationWriter::save(const Description& deck, const QString& path) {
  // The package is complete before the file is opened, so a failure while building it does not
  // touch the disk.
  const QByteArray bytes = write(deck);
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target in commit. If a step fails, the
  // file that was there before stays as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw Failure(file.errorString().isEmpty() ? QStringLiteral("Cannot write %1").arg(path)
                                               : file.errorString());
}
