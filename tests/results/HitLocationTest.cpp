/*
 * Checks how locateHit ties a results row back to a place on a slide: which shape, which character
 * ranges to mark and what label to show. It gets a Slide with the texts, a SlideLook with what is
 * drawn, and a ShownHit with what the row knows. The tests cover rows with and without a known
 * place, texts that differ from the row's, and several texts sharing one place.
 */
#include <gtest/gtest.h>

#include "results/HitLocation.h"
#include "support/PlaceNamed.h"

namespace {
// A slide with a placed title, a group (member 1 placed) and speaker notes.
Slide sampleSlide() {
  Slide slide;
  slide.shapes.push_back(Shape{true, "Path one\rpath two", true, {0, 0, 100, 100}});
  slide.shapes.push_back(Shape{false, QString(), true, {0, 200, 100, 100}});
  slide.nested.push_back(NestedText{2, placeNamed("group 1"), "a path inside"});
  // Two texts under one place name, and neither has an entry in the look below. A hit in them can
  // be found but is not on the drawn slide.
  slide.nested.push_back(NestedText{2, placeNamed("chart"), "Chart title"});
  slide.nested.push_back(NestedText{2, placeNamed("chart"), "the path series"});
  slide.nested.push_back(NestedText{0, SlidePlace::notes(), "the path in the notes"});
  SlideLook& look = slide.look;
  look.shapes.push_back(ShapeLook{ShapeLook::Kind::Text,
                                  1,
                                  {},
                                  true,
                                  {0, 0, 100, 100},
                                  0,
                                  false,
                                  plainTextLook("Path one\rpath two"),
                                  std::nullopt});
  // The group has no text of its own. Its member is a separate entry with the same shape number,
  // 2, told apart by its place name.
  look.shapes.push_back(ShapeLook{
      ShapeLook::Kind::Group, 2, {}, true, {0, 200, 100, 100}, 0, false, std::nullopt, std::nullopt});
  look.shapes.push_back(ShapeLook{ShapeLook::Kind::Text,
                                  2,
                                  placeNamed("group 1"),
                                  true,
                                  {0, 200, 50, 50},
                                  0,
                                  false,
                                  plainTextLook("a path inside"),
                                  std::nullopt});
  return slide;
}

// Builds a row for slide 1 and the term "path", with default match options. When known is false
// the cases pass shape 0, an empty place and start -1, which leaves only the text to search by.
ShownHit hit(bool known, int shape, const QString& where, int start, int length, const QString& text) {
  ShownHit h;
  h.slide = 1;
  h.known = known;
  h.shape = shape;
  h.where = placeNamed(where);
  h.start = start;
  h.length = length;
  h.text = text;
  h.term = "path";
  return h;
}
}  // namespace

TEST(HitLocation, FindsTheRowsPlaceOrElseItsText) {
  const Slide slide = sampleSlide();
  struct Case {
    const char* what;
    ShownHit hit;
    bool onSlide;
    int shape;
    const char* where;
    // Pairs of start and length, counted in characters with the carriage return as one. In "Path
    // one\rpath two" the second occurrence starts at 9: eight characters, the return, then the
    // word. A row with a place marks only its own occurrence, and one without marks both, {0, 4}
    // and {9, 4}.
    std::vector<std::pair<int, int>> ranges;
    const char* label;
  };
  const Case cases[] = {
      {"the place the row names, that occurrence only",
       hit(true, 1, "", 9, 4, "Path one\rpath two"),
       true,
       1,
       "",
       {{9, 4}},
       "Shape 1"},
      {"a group member",
       hit(true, 2, "group 1", 2, 4, "a path inside"),
       true,
       2,
       "group 1",
       {{2, 4}},
       "Shape 2, group 1"},
      {"the notes: not drawn on the slide",
       hit(true, 0, "notes", 4, 4, "the path in the notes"),
       false,
       0,
       "notes",
       {{4, 4}},
       "Speaker notes"},
      {"a row without a place: by its text, every occurrence",
       hit(false, 0, "", -1, 0, "Path one\rpath two"),
       true,
       1,
       "",
       {{0, 4}, {9, 4}},
       "Shape 1"},
      {"a row without a place, text inside a shape",
       hit(false, 0, "", -1, 0, "a path inside"),
       true,
       2,
       "group 1",
       {{2, 4}},
       "Shape 2, group 1"},
      {"a place the slide does not have keeps the row's text",
       hit(true, 7, "", 0, 4, "path gone"),
       false,
       7,
       "",
       {{0, 4}},
       "Shape 7"},
  };
  for (const Case& c : cases) {
    const HitLocation at = locateHit(slide, slide.look, c.hit);
    EXPECT_EQ(at.onSlide, c.onSlide) << c.what;
    EXPECT_EQ(at.shape, c.shape) << c.what;
    EXPECT_EQ(at.where.name(), QString::fromLatin1(c.where)) << c.what;
    EXPECT_EQ(at.ranges, c.ranges) << c.what;
    EXPECT_EQ(at.label, QString::fromLatin1(c.label)) << c.what;
    // The pointer to the drawn shape is set exactly when the hit is on the slide, so callers can
    // go by either. The notes and the absent shape 7 both leave it null.
    EXPECT_EQ(at.place.shape != nullptr, c.onSlide) << c.what;
  }
}

TEST(HitLocation, InATextChangedSinceTheSearchTheTermIsFoundAgainAsTheRowFoundIt) {
  Slide slide;
  // The row below claims a different text at this shape, so its stored range cannot be used and
  // the term is searched for again with the row's own options.
  slide.shapes.push_back(Shape{true, QStringLiteral(u"Un café. Cafés"), true, {0, 0, 100, 100}});
  const SlideLook look = plainSlideLook(slide);
  const struct {
    const char* term;
    MatchOptions options;
    // "café" starts at 3 and "Cafés" at 9. Loose matching lets a plain e match é, so it finds
    // both; whole words drops the second because an s follows; matching case leaves nothing for
    // CAFE. The pattern includes the s, so its range is five long.
    std::vector<std::pair<int, int>> ranges;
  } cases[] = {
      {"cafe", {}, {}},
      {"cafe", {.loose = true}, {{3, 4}, {9, 4}}},
      {"cafe", {.wholeWords = true, .loose = true}, {{3, 4}}},
      {"CAFE", {.matchCase = true, .loose = true}, {}},
      {"caf[eé]s", {.regex = true}, {{9, 5}}},
      {"caf(", {.regex = true}, {}},  // no pattern: nothing to mark, and no failure
  };
  for (const auto& c : cases) {
    ShownHit row = hit(true, 1, "", 0, 4, "the text the row was found in");
    row.term = QString::fromUtf8(c.term);
    row.options = c.options;
    const HitLocation at = locateHit(slide, look, row);
    // The slide's present text is returned, not the row's, since the ranges count into it.
    EXPECT_EQ(at.text, slide.shapes[0].text) << c.term;
    EXPECT_EQ(at.ranges, c.ranges) << c.term;
  }
}

TEST(HitLocation, OfSeveralTextsAtOnePlaceTakesTheOneTheRowShows) {
  // A chart's title, series names and labels are all "chart".
  const HitLocation at =
      locateHit(sampleSlide(), sampleSlide().look, hit(true, 2, "chart", 4, 4, "the path series"));
  // The row's text picks the second chart entry over "Chart title". Both slides were temporaries,
  // gone by now, so only the text, the flag and the ranges are looked at.
  EXPECT_EQ(at.text, "the path series");
  EXPECT_FALSE(at.onSlide);
  EXPECT_EQ(at.ranges, (std::vector<std::pair<int, int>>{{4, 4}}));
}
