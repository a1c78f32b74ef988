// The .pptx reader against the text model: fixtures from the project's
// writer, and inline XML where one slide's markup shows the point.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "base/Failure.h"
#include "readers/PresentationReader.h"
#include "readers/ooxml/OoxmlReader.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;
using ::testing::ElementsAre;
using ::testing::Pair;

// In the text model a carriage return separates two paragraphs and a vertical tab stands for a
// line break inside one. Both are QString objects, so a chain such as "Slide 7 of" + vt + "ten"
// concatenates strings, where two bare literals could not be added.
const QString cr = QStringLiteral("\r");
const QString vt = QStringLiteral("\x0B");

// Every shape of every slide as (has text frame, text).
std::vector<std::vector<std::pair<bool, QString>>> shapesOf(const Deck& deck) {
  std::vector<std::vector<std::pair<bool, QString>>> out;
  for (const Slide& s : deck.slides) {
    // Opened before the shapes are looked at, so a slide without shapes still has its own empty
    // entry and entry i stays slide i.
    out.emplace_back();
    for (const Shape& shape : s.shapes) out.back().emplace_back(shape.hasTextFrame, shape.text);
  }
  return out;
}

// Flattens the deck, so slide boundaries are lost. A shape without a text frame still adds an
// empty string, which is why a picture shows up as "" in the expected lists; use shapesOf where a
// missing frame must differ from an empty one.
std::vector<QString> textsOf(const Deck& deck) {
  std::vector<QString> out;
  for (const Slide& s : deck.slides)
    for (const Shape& shape : s.shapes) out.push_back(shape.text);
  return out;
}

// A full round trip: the description becomes package bytes and those bytes are parsed, so a failed
// expectation may come from the writer as well as from the reader.
Deck read(const W::Description& d, ReadDetail detail = ReadDetail::WithBoxes) {
  return readPresentationBytes(W::write(d), detail);
}

W::Description oneSlide(std::vector<W::Item> items) {
  W::Description d;
  // The second member of a slide is its speaker notes, empty here.
  d.slides.push_back({std::move(items), {}});
  return d;
}

// A deck whose first slide is the given markup inside p:spTree.
Deck readSlideXml(const QByteArray& shapeTree, bool strict = false,
                  ReadDetail detail = ReadDetail::WithBoxes) {
  // The writer still supplies the rest of the package (slide list, relationships, layout and
  // master); the only part replaced below is the slide's own.
  W::Description d = oneSlide({});
  d.strict = strict;
  // The namespaces must follow the same flag as the package, since elements are matched by
  // namespace URI and not by prefix.
  const QByteArray p = strict ? "http://purl.oclc.org/ooxml/presentationml/main"
                              : "http://schemas.openxmlformats.org/presentationml/2006/main";
  const QByteArray a = strict ? "http://purl.oclc.org/ooxml/drawingml/main"
                              : "http://schemas.openxmlformats.org/drawingml/2006/main";
  // The root binds a, p and mc, so test markup may use those three prefixes freely and has to
  // declare any other itself. The group properties ahead of the inserted markup belong to the tree
  // and add no entry to the slide's shapes.
  d.partOverrides[QStringLiteral("ppt/slides/slide1.xml")] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<p:sld xmlns:a=\"" + a +
      "\" xmlns:p=\"" + p +
      "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><p:cSld><p:spTree>"
      "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
      shapeTree + "</p:spTree></p:cSld></p:sld>";
  return read(d, detail);
}

// The argument is complete a:p elements. Each call gives the shape id 2, so a tree built from
// several calls repeats the id; the tests tell shapes apart by position.
QByteArray textShape(const QByteArray& paragraphs) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"t\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody>"
         "<a:bodyPr/>" +
         paragraphs + "</p:txBody></p:sp>";
}

TEST(OoxmlReader, SlidesFollowTheSlideListNotThePartNames) {
  W::Description d;
  for (const char* t : {"first", "second", "third"})
    d.slides.push_back({{W::Item::textBox(QString::fromLatin1(t))}, {}});
  // The part numbers deliberately disagree with the slide order, so a reader that sorted the parts
  // by name would return the three texts in another order.
  d.slidePartNumbers = {3, 1, 2};
  // A slide part that the slide list does not mention. A reader that walked the package's slide
  // parts would report a fourth text.
  d.orphanSlide = W::Slide{{W::Item::textBox(QStringLiteral("orphan"))}, {}};
  EXPECT_THAT(textsOf(read(d)), ElementsAre("first", "second", "third"));
}

TEST(OoxmlReader, TopLevelShapesInDocumentOrderAndOnlyTextBodiesHaveFrames) {
  const Deck deck =
      read(oneSlide({W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("Title")),
                     W::Item::table({{QStringLiteral("cell")}}),
                     W::Item::group({W::Item::textBox(QStringLiteral("inside"))}), W::Item::picture(),
                     W::Item::connector(), W::Item::rectangle(), W::Item::textBox(QStringLiteral("last"))}));
  // Seven items give seven entries. The table and the group each keep their place as one shape
  // without a frame, and neither "cell" nor "inside" surfaces at the top level. The rectangle has
  // no text body and so no frame either.
  EXPECT_THAT(shapesOf(deck),
              ElementsAre(ElementsAre(Pair(true, "Title"), Pair(false, ""), Pair(false, ""), Pair(false, ""),
                                      Pair(false, ""), Pair(false, ""), Pair(true, "last"))));
}

TEST(OoxmlReader, ParagraphsLineBreaksRunsAndFields) {
  W::Item item = W::Item::textBox({});
  item.paragraphs = {
      {W::Run::plain(QStringLiteral("Slide ")),
       W::Run::field(QStringLiteral("slidenum"), QStringLiteral("7")), W::Run::plain(QStringLiteral(" of")),
       W::Run::lineBreak(), W::Run::plain(QStringLiteral("ten"))},
      {},
      {W::Run::plain(QStringLiteral("  spaced\tout  ")), W::Run::plain(QStringLiteral("<&>"))}};
  // Three paragraphs give two separators and none at the end. The empty middle paragraph is what
  // puts the two carriage returns side by side. The field contributes its stored text "7", runs
  // join with nothing between them, and the blanks and tab at the edges of a run survive.
  EXPECT_THAT(textsOf(read(oneSlide({item}))),
              ElementsAre("Slide 7 of" + vt + "ten" + cr + cr + "  spaced\tout  <&>"));
}

TEST(OoxmlReader, EmptyTextFramesGiveEmptyText) {
  W::Item noParagraphs = W::Item::textBox({});
  // Leaves a text body with no paragraph at all, as opposed to one empty paragraph.
  noParagraphs.paragraphs.clear();
  const Deck deck = read(oneSlide({noParagraphs, W::Item::textBox(QStringLiteral("\r")),
                                   W::Item::placeholderShape(W::PlaceholderType::Body, {})}));
  // A frame without paragraphs still counts as a frame and reads as "". The second box holds two
  // empty paragraphs, hence exactly one separator.
  EXPECT_THAT(shapesOf(deck), ElementsAre(ElementsAre(Pair(true, ""), Pair(true, cr), Pair(true, ""))));
  // A presentation with no slides is valid input and must not raise a Failure.
  const Deck none = read(W::Description{});
  EXPECT_TRUE(none.slides.empty());
}

TEST(OoxmlReader, AlternateContentCountsOnceWithItsFirstChoice) {
  W::Item choice = W::Item::textBox(QStringLiteral("choice"));
  // Setting a fallback makes the writer offer two alternatives for one shape. Reading both would
  // give three texts here and shift the number of each later shape.
  choice.fallback = {W::Item::textBox(QStringLiteral("fallback"))};
  EXPECT_THAT(textsOf(read(oneSlide({choice, W::Item::textBox(QStringLiteral("after"))}))),
              ElementsAre("choice", "after"));

  // A second Choice and the Fallback are not read; with no Choice the Fallback counts.
  const QByteArray twoChoices =
      "<mc:AlternateContent><mc:Choice Requires=\"p14\">" +
      textShape("<a:p><a:r><a:t>one</a:t></a:r></a:p>") + "</mc:Choice><mc:Choice Requires=\"p15\">" +
      textShape("<a:p><a:r><a:t>two</a:t></a:r></a:p>") + "</mc:Choice><mc:Fallback>" +
      textShape("<a:p><a:r><a:t>three</a:t></a:r></a:p>") + "</mc:Fallback></mc:AlternateContent>";
  const QByteArray fallbackOnly = "<mc:AlternateContent><mc:Fallback>" +
                                  textShape("<a:p><a:r><a:t>only</a:t></a:r></a:p>") +
                                  "</mc:Fallback></mc:AlternateContent>";
  // The first block yields "one" although its Requires names p14, a prefix the slide does not
  // declare: the choice goes by position, not by whether the named feature is understood.
  EXPECT_THAT(textsOf(readSlideXml(twoChoices + fallbackOnly)), ElementsAre("one", "only"));

  // Inside a paragraph, too.
  const QByteArray inParagraph = textShape(
      "<a:p><a:r><a:t>a</a:t></a:r><mc:AlternateContent><mc:Choice Requires=\"a14\"><a:r><a:t>b</a:t></a:r>"
      "</mc:Choice><mc:Fallback><a:r><a:t>x</a:t></a:r></mc:Fallback></mc:AlternateContent><a:r><a:t>c</"
      "a:t></a:r></a:p>");
  // The alternative sits between two runs, so its text has to land in place: "a", then "b" from
  // the Choice, then "c", with "x" dropped.
  EXPECT_THAT(textsOf(readSlideXml(inParagraph)), ElementsAre("abc"));
}

TEST(OoxmlReader, DrawingPassedOverByItsEndTagReadsAsMarkupDoes) {
  // Geometry, effects and extension lists are passed over by their end tags:
  // what comes after them, and what sits before them in the same shape, reads
  // the same, also where their markup nests, hides tags in comments or CDATA,
  // or spells the end tag with blanks.
  QByteArray path = "<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>";
  // Makes the path about 7.6 KB long, so that passing over it covers a real stretch of markup and
  // not just a few bytes.
  for (int i = 0; i < 200; ++i)
    path += "<a:lnTo><a:pt x=\"" + QByteArray::number(i * 7) + "\" y=\"9\"/></a:lnTo>";
  // The first end tag in this text closes the inner list, so stopping there would resume in the
  // middle of the outer one. The self-closing list has no end tag and must not raise the nesting
  // depth, and the outer end tag carries a blank before its bracket.
  const QByteArray ext =
      "<a:extLst><a:ext uri=\"{1}\"><a:extLst><a:ext uri=\"{2}\"/></a:extLst></a:ext><a:extLst/></a:extLst >";
  // The order matters: the box comes before the passed-over properties and the text after them,
  // and the run properties come before the run's text. Stopping too early or too late would
  // therefore lose the box, the text or the shapes that follow.
  auto shape = [](const QByteArray& properties, const QByteArray& text,
                  const QByteArray& runProperties = "") {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"f\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
           "<a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrm>" +
           properties + "</p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang=\"en-US\">" + runProperties +
           "</a:rPr><a:t>" + text + "</a:t></a:r></a:p></p:txBody></p:sp>";
  };
  // The first shape tests length and nesting, the second an end tag inside a comment and one
  // inside CDATA, neither of which closes anything. The list between the second and third shapes
  // is a child of the shape tree itself and must not count as a shape.
  const QByteArray tree =
      shape("<a:custGeom><a:pathLst><a:path w=\"9\" h=\"9\">" + path + "</a:path></a:pathLst></a:custGeom>" +
                ext,
            "after a path", ext) +
      shape(
          "<a:custGeom><!-- </a:custGeom> --><a:pathLst/></a:custGeom><a:effectLst><a:outerShdw/>"
          "</a:effectLst><a:scene3d><a:camera prst=\"orthographicFront\"/></a:scene3d><a:sp3d/>",
          "after a comment",
          "<a:extLst><a:ext><x:y xmlns:x=\"urn:x\"><![CDATA[</a:extLst>]]></x:y></a:ext></a:extLst>") +
      "<p:extLst><p:ext uri=\"{3}\"><p:extLst><p:ext/></p:extLst></p:ext></p:extLst>" + shape("", "last");
  // The same markup is read at each depth, because how much of a shape is needed, and so what can
  // be passed over, may differ between them.
  for (const ReadDetail detail : {ReadDetail::TextOnly, ReadDetail::WithBoxes, ReadDetail::Deep}) {
    const Deck deck = readSlideXml(tree, false, detail);
    EXPECT_THAT(textsOf(deck), ElementsAre("after a path", "after a comment", "last"));
    if (detail != ReadDetail::WithBoxes) continue;
    for (const Shape& s : deck.slides[0].shapes) {
      EXPECT_TRUE(s.hasBox);
      // The size element in a:xfrm and the entries of an extension list are both named a:ext. The
      // 4 proves that the size came from the transform and was not overwritten by an extension.
      EXPECT_EQ(s.box.cy, 4);
    }
  }
}

TEST(OoxmlReader, StrictAndTransitionalReadAlike) {
  W::Description d = oneSlide({W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("Title")),
                               W::Item::textBox(QStringLiteral("one\rtwo\x0Bthree")), W::Item::picture()});
  const Deck transitional = read(d);
  // Changes only the flavour of the same description, so a difference between the two decks can
  // come from nothing else.
  d.strict = true;
  const Deck strict = read(d);
  EXPECT_EQ(shapesOf(strict), shapesOf(transitional));
  // Equality alone would also hold if both reads lost the same text, so the content is pinned as
  // well.
  EXPECT_THAT(textsOf(strict), ElementsAre("Title", "one\rtwo\x0Bthree", ""));
  EXPECT_THAT(textsOf(readSlideXml(textShape("<a:p><a:r><a:t>strict</a:t></a:r></a:p>"), true)),
              ElementsAre("strict"));
}

// Namespaces are matched by URI, whatever the prefixes; the XML itself is
// read as XML (entities, character references, CDATA, comments).
TEST(OoxmlReader, MarkupIsReadAsNamespacedXml) {
  // The second shape uses no prefix and redeclares the default namespace on the paragraph, so the
  // scope of a declaration must be followed. Both shapes also leave out their non-visual
  // properties and the body properties, and still read.
  const QByteArray otherPrefixes =
      "<ns0:sp xmlns:ns0=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
      "<ns0:txBody><d:p "
      "xmlns:d=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><d:r><d:t>prefixed</d:t>"
      "</d:r></d:p></ns0:txBody></ns0:sp>"
      "<sp xmlns=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><txBody>"
      "<p "
      "xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><r><t>default</t></r></p></txBody></"
      "sp>";
  // A run from another namespace adds no text to its paragraph. A foreign sp adds no shape, not
  // even an empty entry, although a genuine text body sits inside it.
  const QByteArray foreign =
      "<p:sp><p:txBody><a:p><x:r "
      "xmlns:x=\"urn:other\"><x:t>no</x:t></x:r><a:r><a:t>yes</a:t></a:r></a:p></p:txBody>"
      "</p:sp><x:sp xmlns:x=\"urn:other\"><p:txBody/></x:sp>";
  // The last character reference lies outside the 16-bit range and becomes a surrogate pair in the
  // QString. The comment and the processing instruction sit between runs and must neither end the
  // paragraph nor add text.
  const QByteArray escapes = textShape(
      "<a:p><!-- note --><a:r><a:t>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;&#x1F600;</a:t></a:r>"
      "<?pi data?><a:r><a:t><![CDATA[<raw & kept>]]></a:t></a:r><a:r><a:t xml:space=\"preserve\"> "
      "</a:t></a:r></a:p>");
  // Four texts from five elements, as the foreign shape is absent. The last one joins three runs:
  // the decoded references, the CDATA content taken literally, and a single blank that must not be
  // trimmed.
  EXPECT_THAT(textsOf(readSlideXml(otherPrefixes + foreign + escapes)),
              ElementsAre("prefixed", "default", "yes", QStringLiteral("<&>\"'AB😀<raw & kept> ")));
}

TEST(OoxmlReader, UnusualPackagesStillRead) {
  // UTF-16 parts, part names in another letter case, absolute and
  // percent-encoded targets, relationships in any order.
  W::Description d = oneSlide({W::Item::textBox(QStringLiteral("Grüße"))});
  d.slides.push_back({{W::Item::textBox(QStringLiteral("two"))}, {}});
  QString slideXml = QString::fromUtf8(
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><p:sld "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>" +
      textShape("<a:p><a:r><a:t>Grüße</a:t></a:r></a:p>") + "</p:spTree></p:cSld></p:sld>");
  QByteArray utf16("\xFF\xFE", 2);
  // The byte order mark announces little-endian units, which is how utf16() lays them out in
  // memory on a little-endian host. size() counts 16-bit units, not characters, hence the factor
  // of two for bytes.
  utf16.append(reinterpret_cast<const char*>(slideXml.utf16()), slideXml.size() * 2);
  // An empty optional removes the part. The slide then exists only under the new name, with a
  // capital letter and a blank, so its text can be found only by decoding the target and ignoring
  // case.
  d.partOverrides[QStringLiteral("ppt/slides/slide1.xml")] = std::nullopt;
  d.partOverrides[QStringLiteral("ppt/slides/Slide 1.xml")] = utf16;
  // "SLIDES/slide%201.xml" is relative to the ppt folder: decoded it is ppt/SLIDES/slide 1.xml,
  // which matches "ppt/slides/Slide 1.xml" once case is ignored. The leading slash of the other
  // target means the package root. The external link is no part of the package and must not be
  // looked up there.
  d.partOverrides[QStringLiteral("ppt/_rels/presentation.xml.rels")] = QByteArray(
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId3\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" "
      "Target=\"/ppt/slides/slide2.xml\"/>"
      "<Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" "
      "Target=\"SLIDES/slide%201.xml\"/>"
      "<Relationship Id=\"rId9\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
      "Target=\"http://example.org/\" TargetMode=\"External\"/></Relationships>");
  // The relationships name slide2.xml first, yet "Grüße" comes first: their order in the file does
  // not decide the order of the slides.
  EXPECT_THAT(textsOf(read(d)), ElementsAre(QStringLiteral("Grüße"), "two"));
}

TEST(OoxmlReader, SlideSizeAndBoxesOwnOrInherited) {
  W::Description d;
  // Sizes are in EMU, 914400 to the inch, so this slide is about 13.33 by 7.5 inches.
  d.slideWidth = 12192000;
  d.slideHeight = 6858000;
  W::Item placedTitle = W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("placed"));
  // The same kind of placeholder as the first title, but with a box of its own, to show that an
  // own box wins over an inherited one.
  placedTitle.box = ShapeBox{1, 2, 3, 4};
  d.slides.push_back({{W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("t")),
                       W::Item::placeholderShape(W::PlaceholderType::Body, QStringLiteral("b")),
                       W::Item::placeholderShape(W::PlaceholderType::SlideNumber, QStringLiteral("1")),
                       placedTitle, W::Item::textBox(QStringLiteral("x"), ShapeBox{10, 20, 30, 40}),
                       W::Item::table({{"c"}}), W::Item::group({}), W::Item::picture(), W::Item::connector()},
                      {}});
  // Read through the lower-level call because it also returns the placeholder kinds, which are
  // kept beside the deck.
  const OoxmlDeck read = readOoxmlDeck(W::write(d));
  EXPECT_EQ(read.deck.slideWidth, 12192000);
  EXPECT_EQ(read.deck.slideHeight, 6858000);
  std::vector<std::tuple<qint64, qint64, qint64, qint64>> boxes;
  for (const Shape& s : read.deck.slides[0].shapes) {
    ASSERT_TRUE(s.hasBox);
    boxes.emplace_back(s.box.x, s.box.y, s.box.cx, s.box.cy);
  }
  auto t = [](const ShapeBox& b) { return std::make_tuple(b.x, b.y, b.cx, b.cy); };
  // The first title takes the layout's box. The body and the slide number get theirs from the
  // master, one step further up. The placed title and the text box keep their own numbers.
  EXPECT_THAT(boxes, ElementsAre(t(W::layoutTitleBox), t(W::masterBodyBox), t(W::masterNumberBox),
                                 t({1, 2, 3, 4}), t({10, 20, 30, 40}), t(W::defaultBox), t(W::defaultBox),
                                 t(W::defaultBox), t(W::defaultBox)));
  // One entry per shape, so index j here is shape j of the slide; shapes that are not placeholders
  // hold an empty string. The body placeholder reports "obj", not "body", so code that compares
  // kinds must expect that.
  EXPECT_THAT(read.placeholders[0], ElementsAre("title", "obj", "sldNum", "title", "", "", "", "", ""));
  // A description that sets no size reads as 9144000 wide, which is 10 inches, and the size is
  // there even without slides.
  EXPECT_EQ(readPresentationBytes(W::write(W::Description{})).slideWidth, 9144000);
}

// Layouts and masters only give positions: when they are damaged or missing,
// the slide still reads; its placeholders take the master's box past a
// damaged layout, and have none when the way to the layout is lost.
TEST(OoxmlReader, DamagedLayoutsOnlyCostPositions) {
  const W::Description d =
      oneSlide({W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("Title"))});
  // An empty data value removes the part, any other value replaces its content. hasBox tells
  // whether a position can still be found.
  struct Case {
    QString part;
    std::optional<QByteArray> data;
    bool hasBox;
  };
  // The slide reaches the master only through its layout. Losing the slide's relationships or the
  // layout part cuts that way and leaves no box. A layout that is present but malformed still
  // leads on to the master, and a malformed master does no harm to a title whose box is on the
  // layout.
  for (const Case& c : std::vector<Case>{
           {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), QByteArray("<Relationships><Relationship"),
            false},
           {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), std::nullopt, false},
           {QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), std::nullopt, false},
           {QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), QByteArray("<p:sldLayout>"), true},
           {QStringLiteral("ppt/slideMasters/slideMaster1.xml"), QByteArray("<p:sldMaster"), true}}) {
    // A fresh copy for each case, so damage does not add up from one to the next.
    W::Description damaged = d;
    damaged.partOverrides[c.part] = c.data;
    const Deck deck = read(damaged);
    ASSERT_EQ(deck.slides.size(), 1u);
    const Shape& title = deck.slides[0].shapes[0];
    EXPECT_EQ(title.text, QStringLiteral("Title"));
    EXPECT_EQ(title.hasBox, c.hasBox) << c.part.toStdString();
    // Past a damaged layout the master's title box; the layout's own otherwise.
    if (title.hasBox) {
      // Only the last two cases get here, and the part name tells them apart. The check relies on
      // the two title boxes having different y values.
      EXPECT_EQ(title.box.y,
                c.part.contains(QLatin1String("Layout")) ? W::masterTitleBox.y : W::layoutTitleBox.y);
    }
  }
}

// Placeholders match the layout by index first, then by type; the master by kind.
TEST(OoxmlReader, PlaceholdersMatchTheLayoutByIndexThenType) {
  // Stops inside p:nvPr; each use below supplies the p:ph element and the closing tags. The empty
  // p:spPr leaves the shape without a box of its own, which forces the lookup.
  const QByteArray ph = "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"\"/><p:cNvSpPr/><p:nvPr>";
  // The first placeholder sets the two rules against each other: its type says body, but its index
  // belongs to the layout's footer. A match by type would give it the body's box.
  const QByteArray shapes = ph + "<p:ph type=\"body\" idx=\"11\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>" + ph +
                            "<p:ph type=\"ftr\" idx=\"99\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>" + ph +
                            "<p:ph type=\"subTitle\" idx=\"42\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>";
  const Deck deck = readSlideXml(shapes);
  ASSERT_EQ(deck.slides[0].shapes.size(), 3u);
  // idx 11 is the layout's footer, whose box is the master's footer box.
  EXPECT_EQ(deck.slides[0].shapes[0].box.x, W::masterFooterBox.x);
  // No idx 99 on the layout: its footer by type.
  EXPECT_EQ(deck.slides[0].shapes[1].box.x, W::masterFooterBox.x);
  // Nothing on the layout: the master's body.
  EXPECT_EQ(deck.slides[0].shapes[2].box.y, W::masterBodyBox.y);
}

// Read deep, a slide also gives the text of group members (nested groups
// numbered "2.1"), of table cells by row and column, and its speaker notes,
// each after the shape it sits in and the notes last; other reads give none.
TEST(OoxmlReader, DeepReadsGroupsTablesAndNotes) {
  W::Description d;
  d.slides.push_back(
      {{W::Item::textBox(QStringLiteral("top")),
        W::Item::group({W::Item::textBox(QStringLiteral("member one")), W::Item::picture(),
                        W::Item::group({W::Item::textBox(QStringLiteral("inner"))}),
                        W::Item::table({{QStringLiteral("g")}})}),
        W::Item::table({{QStringLiteral("a"), QString()}, {QStringLiteral("b"), QStringLiteral("c\rd")}}),
        W::Item::textBox(QStringLiteral("last"))},
       QStringLiteral("spoken words")});
  d.slides.push_back({{W::Item::textBox(QStringLiteral("no notes"))}, {}});
  const QByteArray bytes = W::write(d);

  const Deck deep = readPresentationBytes(bytes, ReadDetail::Deep);
  ASSERT_EQ(deep.slides.size(), 2u);
  // Nested texts are kept in a list of their own, so shape numbers and top-level texts do not
  // depend on how deep the read goes.
  EXPECT_EQ(textsOf(deep), textsOf(readPresentationBytes(bytes)));  // the top level as ever
  std::vector<std::tuple<int, QString, QString>> nested;
  // The shape number counts from 1 on its slide; 0 marks the notes, which sit in no shape.
  for (const NestedText& n : deep.slides[0].nested) nested.emplace_back(n.shape, n.where.name(), n.text);
  using T = std::tuple<int, QString, QString>;
  // Members count whether or not they hold text: the picture is member 2 and gives no entry, so
  // the inner group is 3 and its text box "3.1", and the table is 4. The empty cell r1c2 is left
  // out, but the cells after it keep their true row and column.
  EXPECT_THAT(nested,
              ElementsAre(T{2, "group 1", "member one"}, T{2, "group 3.1", "inner"},
                          T{2, "group 4 table r1c1", "g"}, T{3, "table r1c1", "a"}, T{3, "table r2c1", "b"},
                          T{3, "table r2c2", "c\rd"}, T{0, "notes", "spoken words"}));
  EXPECT_TRUE(deep.slides[1].nested.empty());

  for (const ReadDetail detail : {ReadDetail::TextOnly, ReadDetail::WithBoxes})
    for (const Slide& s : readPresentationBytes(bytes, detail).slides) EXPECT_TRUE(s.nested.empty());
}

using Nested = std::tuple<int, QString, QString>;
// Turns the nested texts into plain tuples with the position as a readable name, so a failed
// comparison can show where a text was found.
std::vector<Nested> nestedOf(const Slide& slide) {
  std::vector<Nested> out;
  for (const NestedText& n : slide.nested) out.emplace_back(n.shape, n.where.name(), n.text);
  return out;
}

// Read deep, a diagram gives its texts as drawn (or, without a drawing, its
// nodes as typed) numbered in that order, and a chart its title, axis
// titles, series names and category labels, inside groups too.
TEST(OoxmlReader, DeepReadsDiagramsAndCharts) {
  W::ChartTexts chart{QStringLiteral("Sales"),
                      QStringLiteral("Quarter"),
                      QStringLiteral("Units"),
                      {QStringLiteral("East"), QStringLiteral("West")},
                      {QStringLiteral("Q1"), QStringLiteral("Q2")}};
  for (const bool strict : {false, true}) {
    // The empty diagram node is there to be skipped, the second diagram is written without a
    // drawing, and the last chart has nothing but one series name.
    W::Description d =
        oneSlide({W::Item::diagram({QStringLiteral("plan"), QString(), QStringLiteral("do\rcheck")}),
                  W::Item::textBox(QStringLiteral("between")),
                  W::Item::diagram({QStringLiteral("typed only")}, false), W::Item::chartFrame(chart),
                  W::Item::group({W::Item::textBox(QStringLiteral("member")),
                                  W::Item::diagram({QStringLiteral("inner")}),
                                  W::Item::chartFrame({{}, {}, {}, {QStringLiteral("S")}, {}})})});
    d.strict = strict;
    const QByteArray bytes = W::write(d);
    const Deck deep = readPresentationBytes(bytes, ReadDetail::Deep);
    EXPECT_EQ(textsOf(deep), textsOf(readPresentationBytes(bytes)));
    // Diagram texts are numbered as they are given out, so the skipped empty node uses no number
    // and "do\rcheck" is 2. That differs from group members, which keep the number of their place.
    // The text box between the diagrams is shape 2 and has no nested text.
    EXPECT_THAT(nestedOf(deep.slides[0]),
                ElementsAre(Nested{1, "diagram 1", "plan"}, Nested{1, "diagram 2", "do\rcheck"},
                            Nested{3, "diagram 1", "typed only"}, Nested{4, "chart", "Sales"},
                            Nested{4, "chart", "Quarter"}, Nested{4, "chart", "Units"},
                            Nested{4, "chart", "East"}, Nested{4, "chart", "West"}, Nested{4, "chart", "Q1"},
                            Nested{4, "chart", "Q2"}, Nested{5, "group 1", "member"},
                            Nested{5, "group 2 diagram 1", "inner"}, Nested{5, "group 3 chart", "S"}))
        << (strict ? "strict" : "transitional");
    EXPECT_TRUE(readPresentationBytes(bytes, ReadDetail::TextOnly).slides[0].nested.empty());
  }
}

// The drawing is what the slide shows, in the order drawn; when it cannot be
// read, or shows no text, the nodes as typed stand in. A diagram or chart
// that cannot be read at all only loses its own texts.
TEST(OoxmlReader, DamagedDiagramsAndChartsOnlyLoseTheirOwnTexts) {
  const QString drawing = QStringLiteral("ppt/diagrams/drawing1.xml");
  // Draws the nodes in the opposite order to the typed one, with one of them in a group, and adds
  // a shape whose only paragraph is empty. The order of the result thus tells which part was used,
  // and the blank shape must take no number.
  const QByteArray drawn =
      "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dsp:spTree><dsp:grpSp><dsp:sp>"
      "<dsp:txBody><a:p><a:r><a:t>second</a:t></a:r></a:p></dsp:txBody></dsp:sp></dsp:grpSp><dsp:sp>"
      "<dsp:txBody><a:p/></dsp:txBody></dsp:sp><dsp:sp><dsp:txBody><a:p><a:r><a:t>first</a:t></a:r></a:p>"
      "</dsp:txBody></dsp:sp></dsp:spTree></dsp:drawing>";
  // Well-formed and of the right kind, but with nothing drawn, so the fallback has to depend on
  // the texts found and not only on a parse error.
  const QByteArray emptyDrawing =
      "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\"><dsp:spTree/>"
      "</dsp:drawing>";
  struct Case {
    const char* name;
    QString part;
    std::optional<QByteArray> content;
    std::vector<QString> diagramTexts;
    bool chartRead;
  };
  const std::vector<QString> typed{QStringLiteral("first"), QStringLiteral("second")};
  // With the data part damaged or gone, the diagram gives nothing even though its drawing is still
  // in the package: the drawing replaces the typed nodes but cannot stand without the data part.
  // In each case the chart and the diagram fail independently of each other.
  const Case cases[] = {
      {"as drawn", drawing, drawn, {QStringLiteral("second"), QStringLiteral("first")}, true},
      {"drawing without text", drawing, emptyDrawing, typed, true},
      {"drawing not well-formed", drawing, QByteArray("<dsp:drawing"), typed, true},
      {"drawing missing", drawing, std::nullopt, typed, true},
      {"drawing of another kind", drawing, QByteArray("<drawing/>"), typed, true},
      {"data not well-formed",
       QStringLiteral("ppt/diagrams/data1.xml"),
       QByteArray("<x>&bogus;</x>"),
       {},
       true},
      {"data missing", QStringLiteral("ppt/diagrams/data1.xml"), std::nullopt, {}, true},
      {"chart not well-formed", QStringLiteral("ppt/charts/chart1.xml"), QByteArray("<c:chartSpace"), typed,
       false},
      {"chart missing", QStringLiteral("ppt/charts/chart1.xml"), std::nullopt, typed, false},
  };
  for (const Case& c : cases) {
    W::Description d =
        oneSlide({W::Item::diagram(typed), W::Item::chartFrame({QStringLiteral("T"), {}, {}, {}, {}}),
                  W::Item::textBox(QStringLiteral("after"))});
    d.partOverrides[c.part] = c.content;
    const Deck deck = readPresentationBytes(W::write(d), ReadDetail::Deep);
    std::vector<Nested> expected;
    // Expected names count from 1, so two texts give "diagram 1" and "diagram 2" on shape 1. An
    // empty list expects no entry at all, not an empty text.
    for (size_t i = 0; i < c.diagramTexts.size(); ++i)
      expected.emplace_back(1, QStringLiteral("diagram %1").arg(i + 1), c.diagramTexts[i]);
    if (c.chartRead) expected.emplace_back(2, QStringLiteral("chart"), QStringLiteral("T"));
    EXPECT_EQ(nestedOf(deck.slides[0]), expected) << c.name;
    // The box after the damaged frame shows that the failure stayed inside that frame and did not
    // end the reading of the slide.
    EXPECT_EQ(deck.slides[0].shapes.back().text, QStringLiteral("after")) << c.name;
  }
}

}  // namespace
