// The OpenDocument presentation reader on hand-written content: white space,
// paragraph structure, which shapes carry text, geometry, and bad packages.
#include <gmock/gmock.h>

#include <tuple>

#include "OdfPresentationBuilder.h"
#include "base/Failure.h"
#include "readers/PresentationReader.h"

namespace {

using ::testing::HasSubstr;

// Wraps the markup as the only page of a full package, so each test states just what it is about
// and finds its result in slides[0].
Deck readPage(const QByteArray& pageBody) {
  return readPresentationBytes(odfPackage(odfContentDocument(
      "<draw:page draw:name=\"p1\" draw:master-page-name=\"Default\">" + pageBody + "</draw:page>")));
}

// The fixed box is 1, 2, 3 and 4 cm, which the geometry test expects as 360000, 720000, 1080000
// and 1440000 EMU.
QByteArray textFrame(const QByteArray& boxBody) {
  return "<draw:frame svg:x=\"1cm\" svg:y=\"2cm\" svg:width=\"3cm\" svg:height=\"4cm\"><draw:text-box>" +
         boxBody + "</draw:text-box></draw:frame>";
}

// Returns the marker "(read)" when reading succeeds, so a case that should fail but doesn't shows
// up as a mismatch. Exceptions other than Failure pass through and fail the test.
QString failureOf(const QByteArray& bytes) {
  try {
    readPresentationBytes(bytes);
  } catch (const Failure& f) {
    return f.description();
  }
  return QStringLiteral("(read)");
}

TEST(OdfPresentationReader, WhiteSpaceCollapsesAndSpecialElementsExpand) {
  const Deck deck = readPage(textFrame(
      "<text:p>\n   lead  <text:span>a</text:span> <text:span>b</text:span><text:s "
      "text:c=\"3\"/>c<text:tab/>d"
      "<text:line-break/>e <text:a xlink:href=\"x\">link</text:a><text:s/>  \n</text:p>"
      "<text:p><text:s/>kept<text:note><text:note-body><text:p>footnote</text:p></text:note-body></text:note>"
      "<office:annotation><text:p>comment</text:p></office:annotation></text:p>"));
  ASSERT_EQ(deck.slides.size(), 1u);
  ASSERT_EQ(deck.slides[0].shapes.size(), 1u);
  // White space at the paragraph's start vanishes and runs between words shrink to one space.
  // text:s with a count of 3 gives three spaces, a tab \t and a line break \v. The space before \r
  // comes from the text:s after the link; the raw white space behind it adds nothing. Paragraphs
  // are joined by \r, and the footnote and comment add no text.
  EXPECT_EQ(deck.slides[0].shapes[0].text, QStringLiteral("lead a b   c\td\ve link \r kept"));
}

TEST(OdfPresentationReader, SpacesAfterTabsStayAndPageNumbersShowTheSlide) {
  const QByteArray frame = textFrame(
      "<text:p><text:tab/> <text:s text:c=\"2\"/>Page <text:page-number>&lt;number&gt;</text:page-number> "
      "</text:p>");
  const Deck deck = readPresentationBytes(odfPackage(
      odfContentDocument("<draw:page>" + frame + "</draw:page><draw:page>" + frame + "</draw:page>")));
  ASSERT_EQ(deck.slides.size(), 2u);
  // Three spaces follow the tab: the literal one, which isn't collapsed after a tab, and two from
  // text:s. The page number is the slide's position, not the placeholder text inside the element,
  // so the same frame reads differently on each page. The single space after it stays.
  EXPECT_EQ(deck.slides[0].shapes[0].text, QStringLiteral("\t   Page 1 "));
  EXPECT_EQ(deck.slides[1].shapes[0].text, QStringLiteral("\t   Page 2 "));
}

TEST(OdfPresentationReader, HeadingsListsAndNestedListsAreParagraphs) {
  const Deck deck = readPage(textFrame(
      "<text:h>Heading</text:h><text:list><text:list-item><text:p>one</text:p>"
      "<text:list><text:list-item><text:p>nested</text:p></text:list-item></text:list></text:list-item>"
      "<text:list-item><text:p>two</text:p></text:list-item></text:list><text:p/>"));
  // Headings, list items and nested items become paragraphs in document order, with no trace of
  // the nesting. The empty text:p at the end counts too: five paragraphs have four separators, so
  // the text ends in \r.
  EXPECT_EQ(deck.slides[0].shapes[0].text, QStringLiteral("Heading\rone\rnested\rtwo\r"));
}

TEST(OdfPresentationReader, WhichShapesHaveTextFrames) {
  const Deck deck = readPage(
      "<draw:frame><draw:image xlink:href=\"a.png\"/></draw:frame>"
      "<draw:frame><table:table><table:table-row><table:table-cell><text:p>cell</text:p></table:table-cell>"
      "</table:table-row></table:table></draw:frame>"
      "<draw:frame><draw:object xlink:href=\"./Object 1\"/><draw:image xlink:href=\"repl.png\"/></draw:frame>"
      "<draw:custom-shape svg:width=\"1in\" svg:height=\"2in\"><text:p>custom</text:p></draw:custom-shape>"
      "<draw:rect svg:width=\"1in\" svg:height=\"1in\"/>"
      "<draw:g><draw:rect><text:p>in group</text:p></draw:rect></draw:g>"
      "<draw:a xlink:href=\"http://example.org\">" +
      textFrame("<text:p>linked</text:p>") +
      "</draw:a>"
      "<draw:frame presentation:class=\"title\" "
      "presentation:placeholder=\"true\"><draw:text-box/></draw:frame>"
      "<draw:line svg:x1=\"1cm\" svg:y1=\"1cm\" svg:x2=\"0cm\" "
      "svg:y2=\"3cm\"><text:p>label</text:p></draw:line>"
      "<office:forms/><anim:par xmlns:anim=\"urn:oasis:names:tc:opendocument:xmlns:animation:1.0\"/>"
      "<presentation:notes>" +
      textFrame("<text:p>notes</text:p>") + "</presentation:notes>");
  const std::vector<Shape>& shapes = deck.slides[0].shapes;
  std::vector<std::pair<bool, QString>> got;
  for (const Shape& s : shapes) got.emplace_back(s.hasTextFrame, s.text);
  // In page order: picture, table, embedded object, custom shape, rectangle without text, group,
  // linked frame, empty title, line. The object's replacement image makes no second shape, the
  // link is looked through, and an empty text box still has a text frame. The group's own text is
  // not given here, and forms, animation and notes yield no shapes.
  const std::vector<std::pair<bool, QString>> want{{false, ""},      {false, ""}, {false, ""},
                                                   {true, "custom"}, {false, ""}, {false, ""},
                                                   {true, "linked"}, {true, ""},  {true, "label"}};
  EXPECT_EQ(got, want);
  ASSERT_TRUE(shapes[8].hasBox);  // a line spans its end points
  // The line runs from (1 cm, 1 cm) to (0 cm, 3 cm), so the box takes the smaller coordinates as
  // its origin, (0, 360000), and the absolute differences as its size, 360000 by 720000.
  // Subtracting start from end would make the width negative.
  EXPECT_EQ(std::tie(shapes[8].box.x, shapes[8].box.y, shapes[8].box.cx, shapes[8].box.cy),
            std::make_tuple(0, 360000, 360000, 720000));
  EXPECT_TRUE(shapes[5].hasBox == false);  // a group of shapes without geometry
}

TEST(OdfPresentationReader, GeometryInEmuAndPageSizeFromTheMasterLayout) {
  const Deck deck = readPage(textFrame("<text:p>x</text:p>") +
                             "<draw:frame svg:x=\"10mm\" svg:y=\"0.5in\" svg:width=\"72pt\" "
                             "svg:height=\"96px\"><draw:text-box/></draw:frame>");
  // The page size comes from the styles that odfPackage writes: 28 cm x 360000 = 10080000 and
  // 15.75 cm x 360000 = 5670000.
  EXPECT_EQ(deck.slideWidth, 10080000);
  EXPECT_EQ(deck.slideHeight, 5670000);
  const ShapeBox& a = deck.slides[0].shapes[0].box;
  EXPECT_EQ(std::tie(a.x, a.y, a.cx, a.cy), std::make_tuple(360000, 720000, 1080000, 1440000));
  const ShapeBox& b = deck.slides[0].shapes[1].box;
  // One value for each further unit: 10 mm is 360000 EMU and 0.5 in is 457200, while 72 pt and 96
  // px are both one inch, 914400.
  EXPECT_EQ(std::tie(b.x, b.y, b.cx, b.cy), std::make_tuple(360000, 457200, 914400, 914400));
}

TEST(OdfPresentationReader, BadPackagesGiveClearErrors) {
  const QByteArray content = odfContentDocument("<draw:page/>");
  const QByteArray manifest =
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
      "<manifest:file-entry "
      "manifest:full-path=\"content.xml\"><manifest:encryption-data/></manifest:file-entry>"
      "</manifest:manifest>";
  const QByteArray odpType = "application/vnd.oasis.opendocument.presentation";
  struct Case {
    const char* name;
    const char* why;
    QByteArray bytes;
    const char* expected;  // a part of the failure's description
  };
  // Most cases build on odfPackage and change one thing; those that need a different set of
  // entries call buildZip. In the encrypted case the content is not XML, so the expected message
  // requires the manifest to be consulted before a parse error is reported. In the last case the
  // local header and name take at least 38 bytes, so a cut at 60 falls within the 47-byte mimetype
  // and the directory at the end is lost.
  const Case cases[] = {
      {"TextDocument", "an OpenDocument text, not a presentation",
       odfPackage(content, "application/vnd.oasis.opendocument.text"), "not a presentation"},
      {"Encrypted", "the manifest says the content is encrypted",
       buildZip(
           {{"mimetype", odpType}, {"META-INF/manifest.xml", manifest}, {"content.xml", "\x01\x02garbage"}}),
       "password-protected"},
      {"NoContent", "a package without content.xml",
       buildZip({{"mimetype", odpType}, {"styles.xml", "<x/>"}}), "damaged"},
      {"ContentCutShort", "content.xml ends inside its elements",
       odfPackage("<office:document-content><office:body><draw:page>"), "damaged"},
      {"TextBody", "a presentation's type with a text document's body",
       odfPackage(
           "<office:document-content><office:body><office:text/></office:body></office:document-content>"),
       "not a presentation"},
      {"PackageCutShort", "the package cut after 60 bytes, its zip directory gone",
       buildZip({{"mimetype", odpType}}).left(60), "truncated"},
  };
  for (const Case& c : cases)
    EXPECT_THAT(failureOf(c.bytes).toStdString(), HasSubstr(c.expected)) << c.name << ": " << c.why;
  // A template reads like a presentation.
  EXPECT_EQ(readPresentationBytes(odfPackage(odfContentDocument("<draw:page/><draw:page/>"),
                                             "application/vnd.oasis.opendocument.presentation-template"))
                .slides.size(),
            2u);
}

TEST(OdfPresentationReader, HostileNestingAndSpaceRunsStayBounded) {
  QByteArray deep;
  // Built from 50,000 open tags, the text and then as many end tags, so the XML is well-formed and
  // only its depth is unusual.
  for (int i = 0; i < 50000; ++i) deep += "<text:span>";
  deep += "deep";
  for (int i = 0; i < 50000; ++i) deep += "</text:span>";
  QByteArray spaces;
  // Taken literally, 2000 elements of 2,000,000,000 spaces would be 4,000,000,000,000 characters,
  // so the count must be capped rather than followed.
  for (int i = 0; i < 2000; ++i) spaces += "<text:s text:c=\"2000000000\"/>";
  const Deck deck = readPage(textFrame("<text:p>" + deep + "</text:p><text:p>" + spaces + "</text:p>"));
  const QString text = deck.slides[0].shapes[0].text;
  // Excess depth drops the text but does not fail the read: readPage would throw on a Failure.
  EXPECT_FALSE(text.contains(QStringLiteral("deep")));  // below the depth that is followed
  // Holds only if a run adds fewer than 2000 characters on average, whatever count it asks for.
  EXPECT_LT(text.size(), 2000 * 2000);
}

// Read deep, a page also gives the text of group members, table cells (merged
// and repeated cells keep the grid's numbers) and its speaker notes, named as
// the .pptx reader names them; other reads give none.
TEST(OdfPresentationReader, DeepReadsGroupsTablesAndNotes) {
  // Opens a cell and its paragraph only; the text and both end tags follow at each use.
  const QByteArray cell = "<table:table-cell><text:p>";
  const QByteArray page =
      textFrame("<text:p>top</text:p>") + "<draw:g>" + textFrame("<text:p>member</text:p>") +
      "<draw:g><draw:rect svg:width=\"1cm\" svg:height=\"1cm\"><text:p>inner</text:p></draw:rect></draw:g>"
      "<draw:frame><draw:image/></draw:frame></draw:g>"
      "<draw:frame svg:width=\"3cm\" "
      "svg:height=\"4cm\"><table:table><table:table-header-rows><table:table-row>" +
      cell + "a</text:p></table:table-cell><table:covered-table-cell/>" + cell +
      "b</text:p></table:table-cell></table:table-row></table:table-header-rows>"
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
      "table:number-columns-repeated=\"3\"/></table:table-row><table:table-row>"
      "<table:table-cell/>" +
      cell +
      "c</text:p></table:table-cell></table:table-row></table:table>"
      "</draw:frame><presentation:notes><draw:page-thumbnail/><draw:frame presentation:class=\"notes\">"
      "<draw:text-box><text:p>spoken</text:p></draw:text-box></draw:frame></presentation:notes>";
  const QByteArray bytes = odfPackage(odfContentDocument(
      "<draw:page draw:name=\"p1\" draw:master-page-name=\"Default\">" + page + "</draw:page>"));
  const Deck deep = readPresentationBytes(bytes, ReadDetail::Deep);
  ASSERT_EQ(deep.slides.size(), 1u);
  // Deep reading leaves the top level alone: text frame, group and table are still three shapes,
  // and nested texts are listed apart from them.
  EXPECT_EQ(deep.slides[0].shapes.size(), 3u);
  std::vector<std::tuple<int, QString, QString>> nested;
  // The first number is the shape's position counted from 1, with 0 for the notes, which belong to
  // no shape. Group 2.1 is the first member of the group's second member. The covered cell takes
  // column 2, so b is in column 3; the empty row repeated twice takes rows 2 and 3, so c is in row
  // 4. Empty cells and the picture give no entry.
  for (const NestedText& n : deep.slides[0].nested) nested.emplace_back(n.shape, n.where.name(), n.text);
  using T = std::tuple<int, QString, QString>;
  EXPECT_THAT(nested, ::testing::ElementsAre(T{2, "group 1", "member"}, T{2, "group 2.1", "inner"},
                                             T{3, "table r1c1", "a"}, T{3, "table r1c3", "b"},
                                             T{3, "table r4c2", "c"}, T{0, "notes", "spoken"}));
  EXPECT_TRUE(readPresentationBytes(bytes).slides[0].nested.empty());
}

}  // namespace
