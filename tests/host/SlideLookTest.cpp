/*
 * Builds looks and slides by hand and checks how they are matched: how a plain text is cut into
 * paragraphs, how reconcileLook brings a look into line with the slide's texts, and how a shape
 * number and a place lead to a text. Where the two differ the slide's text wins, and a look keeps
 * its fonts only for a text that agrees.
 */
#include <gtest/gtest.h>

#include "readers/Deck.h"
#include "support/PlaceNamed.h"

namespace {
std::vector<std::pair<int, int>> spans(const TextLook& look) {
  std::vector<std::pair<int, int>> out;
  for (const ParagraphLook& p : look.paragraphs) out.emplace_back(p.start, p.length);
  return out;
}

// The run added here marks the text as read with fonts: plainTextLook gives none, so a text
// replaced by a plain one shows by its empty runs.
ShapeLook textLook(int shape, const QString& where, const QString& text, bool placed = true) {
  ShapeLook s;
  s.kind = ShapeLook::Kind::Text;
  s.shape = shape;
  s.where = placeNamed(where);
  s.placed = placed;
  s.box = {10, 10, 10, 10};
  s.text = plainTextLook(text);
  s.text->runs.push_back(RunLook{0, 1, 2400, "Calibri", {}, true, false, false});
  return s;
}
}  // namespace

// A '\r' at the end opens one more, empty paragraph, here at 5, while '\v' stays inside its
// paragraph and counts as a character: 3 + 1 + 4 = 8.
TEST(SlideLook, APlainTextHasOneParagraphPerParagraphOfIt) {
  EXPECT_EQ(spans(plainTextLook("a\rbc\r")), (std::vector<std::pair<int, int>>{{0, 1}, {2, 2}, {5, 0}}));
  EXPECT_EQ(spans(plainTextLook("")), (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(spans(plainTextLook("one\vline")), (std::vector<std::pair<int, int>>{{0, 8}}));
}

TEST(SlideLook, AReadLookIsMadeToAgreeWithTheSearchedTexts) {
  Slide slide;
  slide.shapes = {Shape{true, "Title", true, {1, 2, 3, 4}}, Shape{false, {}, true, {5, 6, 7, 8}}};
  slide.nested = {NestedText{2, placeNamed("group 1"), "inside"}};

  SlideLook agrees;
  agrees.shapes = {textLook(1, {}, "Title", false), ShapeLook{}, textLook(2, "group 1", "inside")};
  agrees.shapes[1].shape = 2;
  agrees.shapes[1].kind = ShapeLook::Kind::Group;
  SlideLook look = agrees;
  reconcileLook(look, slide);
  EXPECT_EQ(look.shapes.size(), 3u);
  EXPECT_TRUE(look.shapes[0].placed) << "the deck's box, inherited from the layout";
  EXPECT_EQ(look.shapes[0].box.cy, 4);
  EXPECT_EQ(look.shapes[0].text->runs.size(), 1u) << "a text that agrees keeps its fonts";
  EXPECT_EQ(look.shapes[2].text->runs.size(), 1u);

  look = agrees;
  look.shapes[0].text = plainTextLook("Titel");
  look.shapes[0].text->runs.push_back(RunLook{});
  look.shapes[2].text = plainTextLook("outside");
  reconcileLook(look, slide);
  EXPECT_EQ(look.shapes[0].text->text, "Title");
  EXPECT_TRUE(look.shapes[0].text->runs.empty()) << "a text that differs is shown plain";
  EXPECT_EQ(look.shapes[2].text->text, "inside");

  look = agrees;
  look.shapes.erase(look.shapes.begin());  // numbers the top-level shapes otherwise
  // With number 1 gone the look no longer fits the slide, and what comes back has one entry for
  // each top-level shape; the group member's entry is not kept.
  reconcileLook(look, slide);
  ASSERT_EQ(look.shapes.size(), 2u);
  EXPECT_EQ(look.shapes[0].text->text, "Title");
  EXPECT_FALSE(look.shapes[1].text);
}

TEST(SlideLook, APlaceIsFoundInShapesAndTableCells) {
  SlideLook look;
  look.shapes.push_back(textLook(1, {}, "top"));
  ShapeLook table;
  table.shape = 2;
  table.kind = ShapeLook::Kind::Table;
  table.table =
      TableLook{{100}, {100}, {TableLook::Cell{0, 0, 1, 1, placeNamed("table r1c1"), plainTextLook("cell")}}};
  look.shapes.push_back(table);
  EXPECT_EQ(findLookPlace(look, 1, {}).text()->text, "top");
  EXPECT_EQ(findLookPlace(look, 2, placeNamed("table r1c1")).text()->text, "cell");
  // A table has no text of its own, only its cells do. A cell or number that is not there gives a
  // null shape.
  EXPECT_EQ(findLookPlace(look, 2, {}).text(), nullptr);
  EXPECT_EQ(findLookPlace(look, 2, placeNamed("table r1c2")).shape, nullptr);
  EXPECT_EQ(findLookPlace(look, 3, {}).shape, nullptr);
}
