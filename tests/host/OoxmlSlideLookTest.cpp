// How the .pptx reader reads a slide's look for the viewer: levels, margins,
// bullets and sizes inherited from the master's text styles, group members
// placed through their group's frame, table cells in their grid, shapes in
// drawing order, and texts exactly as searched.
#include <gtest/gtest.h>

#include "readers/PresentationReader.h"
#include "readers/zip/ZipArchive.h"
#include "support/PlaceNamed.h"
#include "writer/PresentationWriter.h"

namespace {
using W = PresentationWriter;

// Builds small decks in memory with PresentationWriter, reads them back with readPresentationBytes
// and compares the looks with values that follow from the XML and items given here. lookDeck()
// puts the raw XML constants among generated items, and the order of those items fixes both the
// indexes into look.shapes and the shape numbers that the first three tests use. Looks are then
// reached either by index or through findLookPlace with a shape number and a place name. The
// diagram test makes its own deck, since it needs frames of known size.
const char* const masterPart = "ppt/slideMasters/slideMaster1.xml";

// Text styles as the presentation application's own masters write them: a
// 44 pt title; body levels with their margins, hanging bullets and sizes.
const QByteArray textStyles =
    "<p:txStyles><p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4400\"/></a:lvl1pPr></p:titleStyle>"
    "<p:bodyStyle>"
    "<a:lvl1pPr marL=\"342900\" indent=\"-342900\"><a:buFont typeface=\"Arial\"/><a:buChar char=\"&#8226;\"/>"
    "<a:defRPr sz=\"3200\"/></a:lvl1pPr>"
    "<a:lvl2pPr marL=\"742950\" indent=\"-285750\"><a:buFont typeface=\"Arial\"/><a:buChar char=\"&#8211;\"/>"
    "<a:defRPr sz=\"2800\"/></a:lvl2pPr>"
    "</p:bodyStyle><p:otherStyle><a:lvl1pPr><a:defRPr sz=\"1800\"/></a:lvl1pPr></p:otherStyle></p:txStyles>";

// The empty spPr and lstStyle leave the placeholder with nothing of its own, so what a paragraph
// doesn't state has to be inherited. The five paragraphs each try one case: all inherited, a
// deeper level, another bullet, no bullet, and numbering. The lvl attribute counts from 0, so
// lvl="1" takes the master's lvl2pPr.
const QByteArray body =
    "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Body\"/><p:cNvSpPr/><p:nvPr><p:ph "
    "idx=\"1\"/></p:nvPr></p:nvSpPr>"
    "<p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>"
    "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>First</a:t></a:r></a:p>"
    "<a:p><a:pPr lvl=\"1\"/><a:r><a:rPr lang=\"en-US\"/><a:t>Second</a:t></a:r></a:p>"
    "<a:p><a:pPr><a:buFont typeface=\"Wingdings\"/><a:buChar char=\"&#167;\"/></a:pPr>"
    "<a:r><a:rPr lang=\"en-US\"/><a:t>Third</a:t></a:r></a:p>"
    "<a:p><a:pPr marL=\"0\" indent=\"0\"><a:buNone/></a:pPr><a:r><a:rPr "
    "lang=\"en-US\"/><a:t>Plain</a:t></a:r></a:p>"
    "<a:p><a:pPr><a:buAutoNum type=\"arabicParenR\" startAt=\"3\"/></a:pPr>"
    "<a:r><a:rPr lang=\"en-US\" sz=\"1200\" b=\"1\"/><a:t>Num</a:t></a:r><a:br/>"
    "<a:r><a:rPr lang=\"en-US\" i=\"1\"/><a:t>bered</a:t></a:r></a:p>"
    "</p:txBody></p:sp>";

// A group showing its 1,000,000-unit child frame twice as wide at (1, 1) million.
const QByteArray group =
    "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"4\" name=\"Group\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr><a:xfrm><a:off x=\"1000000\" y=\"1000000\"/><a:ext cx=\"2000000\" cy=\"1000000\"/>"
    "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"1000000\" cy=\"1000000\"/></a:xfrm></p:grpSpPr>"
    "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"Member\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
    "<p:spPr><a:xfrm><a:off x=\"500000\" y=\"0\"/><a:ext cx=\"500000\" cy=\"500000\"/></a:xfrm></p:spPr>"
    "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>member text</a:t></a:r></a:p>"
    "</p:txBody></p:sp>"
    "<p:sp><p:nvSpPr><p:cNvPr id=\"6\" name=\"Box\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
    "<p:spPr><a:xfrm><a:off x=\"0\" y=\"500000\"/><a:ext cx=\"100000\" cy=\"100000\"/></a:xfrm>"
    "<a:prstGeom prst=\"rect\"/></p:spPr></p:sp>"
    "</p:grpSp>";

// Writes the deck twice: once to obtain the master the writer makes, then again with the text
// styles added to it. The five items are shapes 1 to 5, but the group brings two members along, so
// the looks run from index 0 to 6.
QByteArray lookDeck() {
  W::Description d;
  d.slides.push_back(
      {{W::Item::placeholderShape(W::PlaceholderType::Title, "Plan"), W::Item::rawXml(body),
        W::Item::rawXml(group), W::Item::table({{"a1", "b1"}, {"a2", "b2"}}), W::Item::picture()},
       {}});
  // The master with text styles, as real masters have them.
  const QByteArray plain = W::write(d);
  ZipArchive zip(plain);
  QByteArray master = zip.read(masterPart);
  // The styles go behind the layout list because the schema fixes the order of a master's
  // children. QByteArray::replace changes nothing when the marker is absent, so a writer that
  // stopped emitting this end tag would show up as failing size and bullet checks.
  master.replace("</p:sldLayoutIdLst>", "</p:sldLayoutIdLst>" + textStyles);
  d.partOverrides[QString::fromLatin1(masterPart)] = master;
  return W::write(d);
}

// Reduces the looks to their kinds in list order, so one comparison checks both the count and the
// order that the indexes below rely on.
std::vector<ShapeLook::Kind> kindsOf(const SlideLook& look) {
  std::vector<ShapeLook::Kind> out;
  for (const ShapeLook& s : look.shapes) out.push_back(s.kind);
  return out;
}
}  // namespace

TEST(OoxmlSlideLook, TextsTakeLevelsMarginsBulletsAndSizesFromTheirPlaceholdersAndMaster) {
  const Deck deck = readPresentationBytes(lookDeck(), ReadDetail::Display);
  ASSERT_TRUE(deck.looksRead);
  ASSERT_EQ(deck.slides.size(), 1u);
  const SlideLook& look = deck.slides[0].look;
  using K = ShapeLook::Kind;
  // The list is flat: the group at index 2 is followed by its two members, and only then come the
  // table and the picture.
  EXPECT_EQ(kindsOf(look),
            (std::vector<K>{K::Text, K::Text, K::Group, K::Text, K::Shape, K::Table, K::Picture}));

  const TextLook& title = *look.shapes[0].text;
  ASSERT_EQ(title.runs.size(), 1u);
  // Sizes are in hundredths of a point, so 4400 is the 44 pt of the master's titleStyle.
  EXPECT_EQ(title.runs[0].size, 4400);
  EXPECT_EQ(title.paragraphs[0].align, ParagraphLook::Align::Centre);
  EXPECT_EQ(title.runs[0].font, "Calibri") << "the theme's font";

  const TextLook& text = *look.shapes[1].text;
  // Paragraphs are joined by CR with none after the last, and a:br becomes VT inside its
  // paragraph. The run offsets checked further down count in this string: "Num" starts at 25 and
  // "bered" at 29.
  EXPECT_EQ(text.text, QString::fromUtf16(u"First\rSecond\rThird\rPlain\rNum\vbered"));
  struct Expected {
    int level;
    qint64 margin, indent;
    BulletLook::Kind bullet;
    const char16_t* character;
    const char* font;
    int size;
  };
  // The third row changes only the bullet and keeps the inherited margins, while the fourth sets
  // both margins to 0 itself. The last row's 1200 is the size of that paragraph's first run,
  // although its level says 3200.
  const Expected expected[] = {
      {0, 342900, -342900, BulletLook::Kind::Character, u"•", "Arial", 3200},
      {1, 742950, -285750, BulletLook::Kind::Character, u"–", "Arial", 2800},
      {0, 342900, -342900, BulletLook::Kind::Character, u"§", "Wingdings", 3200},
      {0, 0, 0, BulletLook::Kind::None, u"", "", 3200},
      {0, 342900, -342900, BulletLook::Kind::Number, u"", "", 1200},
  };
  // Has to stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(text.paragraphs.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ParagraphLook& p = text.paragraphs[i];
    const Expected& e = expected[i];
    EXPECT_EQ(p.level, e.level) << i;
    EXPECT_EQ(p.marginLeft, e.margin) << i;
    EXPECT_EQ(p.indent, e.indent) << i;
    EXPECT_EQ(p.bullet.kind, e.bullet) << i;
    // The character and font columns are empty fillers in the rows without a character bullet, so
    // they are compared only here.
    if (e.bullet == BulletLook::Kind::Character) {
      EXPECT_EQ(p.bullet.character, QString::fromUtf16(e.character)) << i;
      EXPECT_EQ(p.bullet.font, QString::fromLatin1(e.font)) << i;
    }
    EXPECT_EQ(p.defaultSize, e.size) << i;
  }
  EXPECT_EQ(text.paragraphs[4].bullet.numbering, "arabicParenR");
  EXPECT_EQ(text.paragraphs[4].bullet.startAt, 3);
  // 3 for "Num", 1 for the VT and 5 for "bered" make 9.
  EXPECT_EQ(text.paragraphs[4].length, 9) << "a line break belongs to its paragraph";
  // The first four paragraphs have one run each, at indexes 0 to 3, so 4 is the first run of the
  // numbered one.
  const RunLook& numbered = text.runs[4];
  EXPECT_EQ(text.text.mid(numbered.start, numbered.length), "Num");
  EXPECT_TRUE(numbered.bold);
  // Taking the last run works whether or not the line break has a run of its own.
  const RunLook& after = text.runs.back();
  EXPECT_EQ(text.text.mid(after.start, after.length), "bered");
  EXPECT_TRUE(after.italic);
  // This run states no size, so it gets the level's 3200 and not the 1200 of the run before it.
  EXPECT_EQ(after.size, 3200);
}

TEST(OoxmlSlideLook, GroupMembersAndTableCellsArePlacedUnderTheNamesTheSearchesGiveThem) {
  const Deck deck = readPresentationBytes(lookDeck(), ReadDetail::Display);
  const SlideLook& look = deck.slides[0].look;
  const ShapeLook& member = look.shapes[3];
  // Members carry the number of their top-level shape, counted from 1: the group is the third
  // item. That this equals the index used above is a coincidence; the table has index 5 but number
  // 4.
  EXPECT_EQ(member.shape, 3);
  EXPECT_EQ(member.where.name(), "group 1");
  ASSERT_TRUE(member.placed);
  // The group doubles widths and keeps heights: x is 1,000,000 + 500,000 * 2 = 2,000,000 and the
  // width 500,000 * 2 = 1,000,000, while y stays at the group's 1,000,000 and the height at
  // 500,000.
  EXPECT_EQ(member.box.x, 2000000);
  EXPECT_EQ(member.box.y, 1000000);
  EXPECT_EQ(member.box.cx, 1000000);
  EXPECT_EQ(member.box.cy, 500000);
  EXPECT_TRUE(look.shapes[4].outlined) << "a drawn shape, not a text box";
  EXPECT_FALSE(member.outlined);

  const ShapeLook& table = look.shapes[5];
  ASSERT_TRUE(table.table);
  EXPECT_EQ(table.table->columns.size(), 2u);
  EXPECT_EQ(table.table->rows.size(), 2u);
  // Every text the deep reading finds inside a shape has a place the viewer draws.
  for (const NestedText& n : deck.slides[0].nested) {
    // Speaker notes are not drawn on the slide, so no place is asked for them.
    if (n.where.isNotes()) continue;
    const LookPlace place = findLookPlace(look, n.shape, n.where);
    ASSERT_NE(place.text(), nullptr) << n.where.name().toStdString();
    EXPECT_EQ(place.text()->text, n.text) << n.where.name().toStdString();
  }
  // Place names count rows and columns from 1, the cell's fields from 0: r2c1 is row 1, column 0.
  const LookPlace cell = findLookPlace(look, 4, placeNamed("table r2c1"));
  ASSERT_NE(cell.cell, nullptr);
  EXPECT_EQ(cell.cell->row, 1);
  EXPECT_EQ(cell.cell->column, 0);
}

TEST(OoxmlSlideLook, ReadingForShowingLeavesTheSearchedTextsAsTheyAre) {
  const QByteArray bytes = lookDeck();
  const Deck shown = readPresentationBytes(bytes, ReadDetail::Display);
  const Deck searched = readPresentationBytes(bytes, ReadDetail::TextOnly);
  const Deck deep = readPresentationBytes(bytes, ReadDetail::Deep);
  ASSERT_EQ(shown.slides.size(), searched.slides.size());
  for (size_t i = 0; i < shown.slides.size(); ++i) {
    ASSERT_EQ(shown.slides[i].shapes.size(), searched.slides[i].shapes.size());
    for (size_t j = 0; j < shown.slides[i].shapes.size(); ++j) {
      EXPECT_EQ(shown.slides[i].shapes[j].text, searched.slides[i].shapes[j].text);
      EXPECT_EQ(shown.slides[i].shapes[j].hasTextFrame, searched.slides[i].shapes[j].hasTextFrame);
    }
    // Nested texts are compared with the deep reading, because showing needs the texts inside
    // groups and tables too.
    ASSERT_EQ(shown.slides[i].nested.size(), deep.slides[i].nested.size());
    for (size_t k = 0; k < shown.slides[i].nested.size(); ++k)
      EXPECT_EQ(shown.slides[i].nested[k].text, deep.slides[i].nested[k].text);
    EXPECT_TRUE(searched.slides[i].look.shapes.empty()) << "searching reads no look";
  }
}

// A diagram's texts are drawn where the file drew its shapes, from the
// frame's corner; a diagram kept only as typed nodes leaves them unplaced
// (the viewer shows a hit there under the slide).
TEST(OoxmlSlideLook, DiagramTextsArePlacedWhereTheirShapesAreDrawn) {
  W::Item drawn = W::Item::diagram({"one", "two"});
  drawn.box = ShapeBox{1000000, 2000000, 4000000, 1000000};
  W::Item typed = W::Item::diagram({"three"}, false);
  typed.box = ShapeBox{0, 0, 1000000, 1000000};
  W::Description d;
  d.slides.push_back({{drawn, typed}, {}});
  const Deck deck = readPresentationBytes(W::write(d), ReadDetail::Display);
  const SlideLook& look = deck.slides[0].look;
  const ShapeLook* second = findLookPlace(look, 1, placeNamed("diagram 2")).shape;
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->placedWithRoom());
  // The two nodes share the frame's width of 4,000,000, so the second starts at 1,000,000 +
  // 2,000,000 and is 2,000,000 wide, at the frame's own y and full height.
  EXPECT_EQ(second->box.x, 3000000);
  EXPECT_EQ(second->box.y, 2000000);
  EXPECT_EQ(second->box.cx, 2000000);
  EXPECT_EQ(second->box.cy, 1000000);
  EXPECT_EQ(findLookPlace(look, 1, placeNamed("diagram 2")).text()->text, "two");
  // Diagram texts are numbered anew within each shape, so the only text of shape 2 is "diagram 1"
  // again.
  const LookPlace third = findLookPlace(look, 2, placeNamed("diagram 1"));
  ASSERT_NE(third.text(), nullptr);
  EXPECT_EQ(third.text()->text, "three");
  // The text is still found by name, but it doesn't borrow its frame's box.
  EXPECT_FALSE(third.shape->placed);
}
