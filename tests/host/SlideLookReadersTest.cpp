// How the legacy .ppt and the OpenDocument readers read a slide's look for
// the viewer: group members placed, table cells in their grid under the
// names the searches give them, paragraph levels, bullets and fonts.
#include <gtest/gtest.h>

#include "BinaryPresentationBuilder.h"
#include "LittleEndianBytes.h"
#include "OdfPresentationBuilder.h"
#include "readers/PresentationReader.h"
#include "support/PlaceNamed.h"

namespace {

// The list is flat: a group stands before its members, and they before the next top-level shape.
// The tests compare it first, since the fixed indexes they use afterwards hold only for that
// order.
std::vector<ShapeLook::Kind> kindsOf(const SlideLook& look) {
  std::vector<ShapeLook::Kind> out;
  for (const ShapeLook& s : look.shapes) out.push_back(s.kind);
  return out;
}
using K = ShapeLook::Kind;
// A centimetre in EMU, of which 914400 make an inch. It divides evenly by 2 and by 10, so the
// integer arithmetic of the expectations loses nothing.
constexpr qint64 emuPerCm = 360000;
}  // namespace

TEST(SlideLookReaders, PptGroupsPlaceTheirMembersAndTextsTakeTheirStyleRuns) {
  DeckDescription d;
  DescribedShape group = shapeOf(DescribedShape::Group, {"alpha", "beta"});
  group.box = {914400, 2743200, 3657600, 914400};
  d.slides = {{{textBox({"One", "Two"}), group, shapeOf(DescribedShape::Picture)}}};
  BinaryPresentationOptions options;
  options.placedGroupMembers = true;
  // "One\rTwo": a '-' bullet on the first paragraph, the second a level deeper; bold 20 pt.
  options.extraTextRecords =
      pptRecord(0x0FA1, u32s({4}) + u16s({0}) + u32s({0x1 | 0x80}) + u16s({1, u'-'}) + u32s({4}) + u16s({1}) +
                            u32s({0}) + u32s({8}) + u32s({0x1 | 0x20000}) + u16s({1, 20}));
  const Deck deck = readPresentationBytes(buildBinaryPresentation(d, options), ReadDetail::Display);
  ASSERT_TRUE(deck.looksRead);
  const SlideLook& look = deck.slides.at(0).look;
  EXPECT_EQ(kindsOf(look), (std::vector<K>{K::Text, K::Group, K::Text, K::Text, K::Picture}));

  // Index 3 counts the flat list, while shape is the number of the top-level shape: a member
  // carries its group's 2 and is told apart by its place.
  const ShapeLook& second = look.shapes[3];
  EXPECT_EQ(second.shape, 2);
  EXPECT_EQ(second.where.name(), "group 2");
  ASSERT_TRUE(second.placed);
  // Two members share the height of 914400, so the second starts 457200 down, at 3200400. The
  // binary format counts in 1/576 inch, or 1587.5 EMU, and the tolerance of 1600 allows just over
  // one such step of rounding.
  EXPECT_NEAR(second.box.y, 2743200 + 457200, 1600) << "half way down the group, as its frame says";
  EXPECT_NEAR(second.box.cy, 457200, 1600);
  EXPECT_NEAR(second.box.x, 914400, 1600);
  EXPECT_NEAR(second.box.cx, 3657600, 1600);

  const TextLook& text = *look.shapes[0].text;
  ASSERT_EQ(text.paragraphs.size(), 2u);
  EXPECT_EQ(text.paragraphs[0].bullet.kind, BulletLook::Kind::Character);
  EXPECT_EQ(text.paragraphs[0].bullet.character, "-");
  EXPECT_EQ(text.paragraphs[1].level, 1);
  // The paragraph runs cover 4 characters each, "One\r" and "Two" with its closing mark, and the
  // one character run covers all 8, so a single run spans both paragraphs. Sizes are in hundredths
  // of a point: 20 becomes 2000.
  ASSERT_EQ(text.runs.size(), 1u);
  EXPECT_TRUE(text.runs[0].bold);
  EXPECT_EQ(text.runs[0].size, 2000);
}

TEST(SlideLookReaders, OdpListsSpansGroupsAndTablesAsTheirStylesSay) {
  const QByteArray styles =
      "<office:automatic-styles>"
      "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties "
      "fo:margin-left=\"1cm\" fo:text-indent=\"-0.5cm\" fo:text-align=\"center\"/>"
      "<style:text-properties fo:font-size=\"20pt\"/></style:style>"
      "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\" "
      "fo:font-size=\"150%\"/></style:style>"
      "<text:list-style style:name=\"L1\">"
      "<text:list-level-style-bullet text:level=\"1\" "
      "text:bullet-char=\"&#9679;\"><style:list-level-properties "
      "text:space-before=\"0.5cm\" text:min-label-width=\"0.6cm\"/><style:text-properties "
      "fo:font-size=\"45%\"/>"
      "</text:list-level-style-bullet>"
      "<text:list-level-style-number text:level=\"2\" style:num-format=\"a\" style:num-suffix=\")\" "
      "text:start-value=\"2\"/>"
      "</text:list-style></office:automatic-styles>";
  // Top-level elements number from 1: text frame, group, table frame, picture frame. The inner
  // list names no style, so it has to take the second level of L1 from the list around it.
  const QByteArray page =
      "<draw:page draw:name=\"p1\" draw:master-page-name=\"Default\">"
      "<draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"10cm\" svg:height=\"5cm\"><draw:text-box>"
      "<text:p text:style-name=\"P1\">Plain <text:span text:style-name=\"T1\">bold</text:span></text:p>"
      "<text:list text:style-name=\"L1\"><text:list-item><text:p>first</text:p><text:list><text:list-item>"
      "<text:p>second</text:p></text:list-item></text:list></text:list-item></text:list>"
      "</draw:text-box></draw:frame>"
      "<draw:g><draw:frame svg:x=\"2cm\" svg:y=\"7cm\" svg:width=\"3cm\" svg:height=\"1cm\"><draw:text-box>"
      "<text:p>member</text:p></draw:text-box></draw:frame>"
      "<draw:custom-shape svg:x=\"6cm\" svg:y=\"7cm\" svg:width=\"1cm\" svg:height=\"1cm\"/></draw:g>"
      "<draw:frame svg:x=\"1cm\" svg:y=\"9cm\" svg:width=\"6cm\" svg:height=\"2cm\"><table:table>"
      "<table:table-column table:number-columns-repeated=\"2\"/>"
      "<table:table-row><table:table-cell table:number-columns-spanned=\"2\"><text:p>wide</text:p>"
      "</table:table-cell><table:covered-table-cell/></table:table-row>"
      "<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>"
      "<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row></table:table></draw:frame>"
      "<draw:frame svg:x=\"12cm\" svg:y=\"1cm\" svg:width=\"5cm\" "
      "svg:height=\"5cm\"><draw:image/></draw:frame>"
      "</draw:page>";
  QByteArray content = odfContentDocument(page);
  // Automatic styles stand before the body in an OpenDocument file, so they go in front of its
  // start tag.
  content.replace("<office:body>", styles + "<office:body>");
  const Deck deck = readPresentationBytes(odfPackage(content), ReadDetail::Display);
  ASSERT_TRUE(deck.looksRead);
  const Slide& slide = deck.slides.at(0);
  const SlideLook& look = slide.look;
  EXPECT_EQ(kindsOf(look), (std::vector<K>{K::Text, K::Group, K::Text, K::Shape, K::Table, K::Picture}));

  const TextLook& text = *look.shapes[0].text;
  EXPECT_EQ(text.text, "Plain bold\rfirst\rsecond");
  ASSERT_EQ(text.paragraphs.size(), 3u);
  EXPECT_EQ(text.paragraphs[0].marginLeft, 1 * emuPerCm);
  EXPECT_EQ(text.paragraphs[0].indent, -emuPerCm / 2);
  EXPECT_EQ(text.paragraphs[0].align, ParagraphLook::Align::Centre);
  EXPECT_EQ(text.paragraphs[0].defaultSize, 2000);
  EXPECT_EQ(text.paragraphs[1].bullet.kind, BulletLook::Kind::Character);
  EXPECT_EQ(text.paragraphs[1].bullet.character, QString::fromUtf16(u"●"));
  EXPECT_EQ(text.paragraphs[1].bullet.sizePercent, 45);
  // 0.5 cm before the label and 0.6 cm for it put the text at 1.1 cm, 396000 EMU. The indent of
  // -216000 then takes the first line, where the bullet stands, back to 0.5 cm.
  EXPECT_EQ(text.paragraphs[1].marginLeft, emuPerCm * 11 / 10) << "the label's room after its space before";
  EXPECT_EQ(text.paragraphs[1].indent, -emuPerCm * 6 / 10);
  EXPECT_EQ(text.paragraphs[2].level, 1);
  EXPECT_EQ(text.paragraphs[2].bullet.kind, BulletLook::Kind::Number);
  // Format "a" and suffix ")" come back as the one DrawingML name for both; starting at 2, the
  // first label is "b)".
  EXPECT_EQ(text.paragraphs[2].bullet.numbering, "alphaLcParenR");
  EXPECT_EQ(text.paragraphs[2].bullet.startAt, 2);
  // Looked for by the text it covers, so that the test does not depend on how the rest is split
  // into runs.
  const RunLook* bold = nullptr;
  for (const RunLook& r : text.runs)
    if (text.text.mid(r.start, r.length) == QLatin1String("bold")) bold = &r;
  ASSERT_NE(bold, nullptr);
  EXPECT_TRUE(bold->bold);
  EXPECT_EQ(bold->size, 3000) << "150% of the paragraph's 20 pt";

  // The frame's own 2 cm and 7 cm come back: a member's box is measured on the slide, not from its
  // group.
  const ShapeLook& member = look.shapes[2];
  EXPECT_EQ(member.where.name(), "group 1");
  EXPECT_EQ(member.box.x, 2 * emuPerCm);
  EXPECT_EQ(member.box.y, 7 * emuPerCm);
  EXPECT_TRUE(look.shapes[3].outlined);

  const TableLook& table = *look.shapes[4].table;
  EXPECT_EQ(table.columns.size(), 2u);
  EXPECT_EQ(table.rows.size(), 2u);
  // The table is number 3 but stands at index 4, because the group's two members take entries in
  // the list and no numbers of their own.
  const LookPlace wide = findLookPlace(look, 3, placeNamed("table r1c1"));
  ASSERT_NE(wide.cell, nullptr);
  EXPECT_EQ(wide.cell->columnSpan, 2);
  // The link between searching and showing: the shape number and place of each nested text, group
  // member or table cell, have to lead to an entry of the look with that same text.
  for (const NestedText& n : slide.nested) {
    const LookPlace place = findLookPlace(look, n.shape, n.where);
    ASSERT_NE(place.text(), nullptr) << n.where.name().toStdString();
    EXPECT_EQ(place.text()->text, n.text);
  }
}
