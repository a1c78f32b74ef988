// The slide as the viewer draws it: the hit shown where the slide shows it
// (group members, table cells) or in the band under it, stand-ins that never
// cover text, and text laid out at word boundaries with bullets and symbol
// characters as drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>

#include "readers/PresentationReader.h"
#include "results/gui/SlideScene.h"
#include "results/gui/SlideTextBlock.h"
#include "support/PlaceNamed.h"
#include "writer/SampleDecks.h"

namespace {
// Wider than 4:3 against its height would need, so page size in the tests depends on the width and
// on the band taken off the height.
const QSizeF canvas(1000, 800);

// Finds the first sample deck whose name starts with the title, writes it out and reads it back,
// so the scene gets what the reader makes of a real file. An unknown title fails the test but
// still returns an empty deck, not null.
std::shared_ptr<const Deck> sampleDeck(const QString& title) {
  for (const auto& [name, description] : sampleDecks())
    if (name.startsWith(title))
      return std::make_shared<const Deck>(
          readPresentationBytes(PresentationWriter::write(description), ReadDetail::Display));
  ADD_FAILURE() << "no sample deck " << title.toStdString();
  return std::make_shared<const Deck>();
}

// Builds the marks for one row: the term to mark wherever it occurs, and the one occurrence that
// is the hit. Slides and shapes count from 1. The start is found ignoring case: "training path" in
// "Both start the sales training path in October" gives start 21 and length 13. A term that is not
// in the text would give -1.
SlideScene::Marks hitAt(int slide, int shape, const QString& where, const QString& text,
                        const QString& term) {
  SlideScene::Marks marks;
  marks.term = term;
  ShownHit hit;
  hit.slide = slide;
  hit.known = true;
  hit.shape = shape;
  hit.where = placeNamed(where);
  hit.start = static_cast<int>(text.indexOf(term, 0, Qt::CaseInsensitive));
  hit.length = static_cast<int>(term.size());
  hit.text = text;
  hit.term = term;
  marks.hit = hit;
  return marks;
}

// Returns a pointer into the vector passed in, or null when no text has that shape and place. The
// vector must be a named one that outlives the pointer; a temporary would leave it dangling.
const SlideScene::DrawnText* drawnAt(const std::vector<SlideScene::DrawnText>& texts, int shape,
                                     const QString& where) {
  for (const SlideScene::DrawnText& t : texts)
    if (t.shape == shape && t.where.name() == where) return &t;
  return nullptr;
}

// Two pixels of slack on each side absorb rounding and glyphs that reach slightly past their box.
bool isInside(const QRectF& inner, const QRectF& outer) {
  return outer.adjusted(-2, -2, 2, 2).contains(inner);
}
}  // namespace

TEST(SlideScene, TheCanvasSplitsIntoThePageAndTheBandUnderIt) {
  struct Case {
    const char* what;
    QSizeF canvas;
    double band;
    QRectF page, bandRect;
  };
  const double m = SlideScene::pageMargin;
  // The margin works out at 18. Without a band the width limits the page: 1000 - 36 = 964, and 964
  // * 3 / 4 = 723 high. A band of 100 starts at 800 - 18 - 100 = 682; less the margin and a gap of
  // 8 that leaves 656 for the page. The band of 700 is cut to 320, two fifths of the canvas
  // height, which leaves 436.
  const Case cases[] = {
      {"no band: the page as large as fits, centred", {1000, 800}, 0, {m, 38.5, 964, 723}, {}},
      {"a band: the page right above it", {1000, 800}, 100, {62.67, m, 874.67, 656}, {m, 682, 964, 100}},
      {"a band never takes more than its share",
       {1000, 800},
       700,
       {209.33, m, 581.33, 436},
       {m, 462, 964, 320}},
  };
  for (const Case& c : cases) {
    const CanvasSplit split = splitCanvas(c.canvas, 4, 3, c.band, m, SlideScene::largestBandShare);
    EXPECT_NEAR(split.page.height(), c.page.height(), 1) << c.what;
    EXPECT_NEAR(split.page.top(), c.page.top(), 1) << c.what;
    EXPECT_NEAR(split.page.left(), c.page.left(), 1) << c.what;
    // Without a band the expected rectangle is a default one, so top and height must both be 0.
    EXPECT_NEAR(split.band.top(), c.bandRect.top(), 1) << c.what;
    EXPECT_NEAR(split.band.height(), c.bandRect.height(), 1) << c.what;
  }
}

TEST(SlideScene, AHitInAGroupOrATableCellIsMarkedWhereTheSlideShowsIt) {
  // The sample decks' "Training path" inside a group, and in a table cell.
  const QString member = QStringLiteral("Both start the sales training path in October");
  const SlideScene group(sampleDeck("Quarterly Sales Review"), 4, canvas,
                         hitAt(4, 2, "group 2", member, "training path"));
  const auto drawnTexts = group.texts();  // drawnAt points into it
  const auto* drawn = drawnAt(drawnTexts, 2, "group 2");
  // Stops here if the text was not drawn, because the next checks follow the pointer.
  ASSERT_NE(drawn, nullptr);
  EXPECT_TRUE(drawn->hit);
  EXPECT_FALSE(group.hitInBand());
  // The hit must lie in the member's own text, and below also on the page, so a mark drawn at the
  // group's corner or outside the slide would not pass.
  EXPECT_TRUE(isInside(group.hitRect(), drawn->rect));
  EXPECT_TRUE(group.page().contains(group.hitRect()));

  const QString cell = QStringLiteral("Courses on your training path");
  const SlideScene table(sampleDeck("New Starter Onboarding"), 4, canvas,
                         hitAt(4, 2, "table r3c2", cell, "training path"));
  const auto cellDrawnTexts = table.texts();  // drawnAt points into it
  const auto* cellDrawn = drawnAt(cellDrawnTexts, 2, "table r3c2");
  ASSERT_NE(cellDrawn, nullptr);
  EXPECT_TRUE(cellDrawn->hit);
  EXPECT_TRUE(isInside(table.hitRect(), cellDrawn->rect));

  // The notes are nowhere on the slide: the band shows them.
  const QString notes = QStringLiteral("Hand out the printed training path summary.");
  const SlideScene band(sampleDeck("New Starter Onboarding"), 5, canvas,
                        hitAt(5, 0, "notes", notes, "training path"));
  EXPECT_TRUE(band.hitInBand());
  EXPECT_TRUE(isInside(band.hitRect(), band.band()));
  EXPECT_GE(band.band().top(), band.page().bottom());
}

TEST(SlideScene, StandInsAreOutlinesThatLeaveTheTextUnderThemReadable) {
  Deck deck;
  deck.looksRead = true;
  Slide slide;
  slide.shapes = {Shape{true, "Axis label under a picture", true, {914400, 914400, 4572000, 914400}},
                  Shape{false, {}, true, {457200, 457200, 7315200, 4572000}}};
  // The plain look is derived from the shapes, so they must be in place first. Its entries follow
  // the same order, which makes shapes[1] the picture here.
  slide.look = plainSlideLook(slide);
  slide.look.shapes[1].kind = ShapeLook::Kind::Picture;
  deck.slides = {slide};
  const SlideScene scene(std::make_shared<const Deck>(deck), 1, canvas, {});
  QImage image(canvas.toSize(), QImage::Format_RGB32);
  QPainter painter(&image);
  scene.paint(painter);
  // Painting has to be finished before the image's pixels are read.
  painter.end();
  const QRectF text = scene.texts().at(0).rect;
  // Counts dark pixels inside the text's rectangle. Grey runs from 0 for black to 255 for white,
  // so below 100 leaves out the page and pale edges.
  int ink = 0;
  for (int y = static_cast<int>(text.top()); y < text.bottom(); ++y)
    for (int x = static_cast<int>(text.left()); x < text.right(); ++x)
      if (qGray(image.pixel(x, y)) < 100) ++ink;
  EXPECT_GT(ink, 100) << "the text shows through the picture's stand-in";
  // Inside the picture, away from its outline and the text: the page's white.
  const QRectF picture = scene.outlines().at(0);
  EXPECT_EQ(image.pixel(static_cast<int>(picture.right()) - 10, static_cast<int>(picture.bottom()) - 10),
            QColor(Qt::white).rgb());
}

TEST(SlideScene, ATextWithoutRoomOnTheSlideIsShownInTheBand) {
  Deck deck;
  deck.looksRead = true;
  Slide slide;
  // The second shape has a position but a box of no width or height. Having a position is
  // therefore not enough to keep a text on the page.
  slide.shapes = {Shape{true, "Title", true, {0, 0, 9144000, 1000000}},
                  Shape{true, "Found 38.3 here", true, {100, 100, 0, 0}}};
  slide.look = plainSlideLook(slide);
  deck.slides = {slide};
  const SlideScene scene(std::make_shared<const Deck>(deck), 1, canvas,
                         hitAt(1, 2, {}, "Found 38.3 here", "38.3"));
  EXPECT_TRUE(scene.hitInBand());
  const auto drawnTexts = scene.texts();  // drawnAt points into it
  const auto* drawn = drawnAt(drawnTexts, 2, {});
  ASSERT_NE(drawn, nullptr);
  EXPECT_TRUE(drawn->inBand);
}

TEST(SlideScene, TheTermIsMarkedWhereverItOccursAsTheRowMatchedIt) {
  Deck deck;
  deck.looksRead = true;
  Slide slide;
  slide.shapes = {Shape{true, QStringLiteral(u"Café, cafe, caf\u00E9s"), true, {0, 0, 9144000, 1000000}},
                  Shape{true, QStringLiteral(u"no position: CAFÉ"), false, {}}};
  slide.look = plainSlideLook(slide);
  deck.slides = {slide};
  // The first shape holds "Café", "cafe" and "cafés". The default options match only the plain
  // "cafe", so 1, and nothing in "CAFÉ". Loose matching ignores the accents, which gives 3 and 1.
  // Whole words then drop "cafés" for its extra letter, which gives 2 and 1.
  const struct {
    MatchOptions options;
    int onPage, inBand;
  } cases[] = {{{}, 1, 0}, {{.loose = true}, 3, 1}, {{.wholeWords = true, .loose = true}, 2, 1}};
  for (const auto& c : cases) {
    SlideScene::Marks marks;
    marks.term = QStringLiteral("cafe");
    marks.options = c.options;
    const auto texts = SlideScene(std::make_shared<const Deck>(deck), 1, canvas, marks).texts();
    // The second text has no position, so it is the band's entry and comes after the page's.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].marks, c.onPage) << c.options.loose;
    EXPECT_EQ(texts[1].marks, c.inBand) << c.options.loose;
  }
}

TEST(SlideScene, AHitThePageDrawsPastItsEdgeIsShownInTheBandAsWell) {
  // Text that overflows a box at the bottom of the slide, and a box that
  // starts below the slide: the page cannot show the hit, the band does.
  const QString tall = QStringLiteral("one\rtwo\rthree\rfour\rfive\rsix\rseven\rthe last line");
  struct Case {
    const char* what;
    ShapeBox box;
    QString text;
  } cases[] = {
      {"text running out of its box", {457200, 5800000, 8000000, 600000}, tall},
      {"a box below the slide", {457200, 7200000, 8000000, 600000}, QStringLiteral("the last line")},
  };
  for (const Case& c : cases) {
    Deck deck;
    deck.looksRead = true;
    Slide slide;
    slide.shapes = {Shape{true, "Title", true, {0, 0, 9144000, 1000000}}, Shape{true, c.text, true, c.box}};
    slide.look = plainSlideLook(slide);
    RunLook run;
    // One run covers the whole text, so the large size applies to the last line too and pushes it
    // far below a box of this height.
    run.length = static_cast<int>(c.text.size());
    run.size = 2800;
    slide.look.shapes[1].text->runs = {run};
    deck.slides = {slide};
    const SlideScene scene(std::make_shared<const Deck>(deck), 1, canvas, hitAt(1, 2, {}, c.text, "last"));
    EXPECT_TRUE(scene.hitInBand()) << c.what;
    EXPECT_TRUE(isInside(scene.hitRect(), scene.band())) << c.what;
    const auto texts = scene.texts();
    ASSERT_FALSE(texts.empty()) << c.what;
    // The band's entry comes last among the texts, after those drawn on the page.
    EXPECT_TRUE(texts.back().inBand && texts.back().hit) << c.what;
  }
}

TEST(SlideScene, TheBandScrollsThroughAllItHoldsTheHitFirstAndInView) {
  // Nine texts without a position (a diagram's nodes), the hit among them.
  Deck deck;
  deck.looksRead = true;
  Slide slide;
  slide.shapes = {Shape{true, "Title", true, {0, 0, 9144000, 1000000}}};
  for (int n = 1; n <= 9; ++n)
    slide.shapes.push_back(Shape{true, QStringLiteral("Node %1 of the diagram").arg(n), false, {}});
  slide.look = plainSlideLook(slide);
  deck.slides = {slide};
  // The title is shape 1, so node n is shape n + 1 and node 7 is shape 8.
  const SlideScene::Marks marks = hitAt(1, 8, {}, QStringLiteral("Node 7 of the diagram"), "diagram");
  SlideScene scene(std::make_shared<const Deck>(deck), 1, QSizeF(800, 600), marks);
  const auto texts = scene.texts();
  const auto first = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.inBand; });
  ASSERT_NE(first, texts.end());
  EXPECT_TRUE(first->hit) << "the hit comes first";
  // Entries scrolled out of view are still listed, so all nine are counted, not just the visible
  // ones.
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const auto& t) { return t.inBand; }), 9);
  EXPECT_TRUE(isInside(scene.hitRect(), scene.band()));
  ASSERT_GT(scene.bandScrollRange(), 0) << "more than the band has room for";

  // Scrolled to its end, the last entry shows; never further.
  EXPECT_TRUE(scene.scrollBand(1e6));
  // A distance far beyond the end is cut to the range. The return value says whether anything
  // moved, so a further step of 10 gives false.
  EXPECT_EQ(scene.bandScroll(), scene.bandScrollRange());
  EXPECT_FALSE(scene.scrollBand(10));
  // The texts are asked for again because their rectangles move with the scroll position.
  EXPECT_TRUE(isInside(scene.texts().back().rect, scene.band()));
  EXPECT_TRUE(scene.scrollBand(-1e6));
  EXPECT_EQ(scene.bandScroll(), 0);
}

TEST(SlideTextBlock, WordsWrapWholeBulletsAndSymbolsShowAsDrawn) {
  // A line just too narrow for "a Xsmall": the word moves down whole.
  TextLook look = plainTextLook("a Xsmall");
  SlideTextBlock::Scale scale;
  // A point is 12700 EMU, so widths below can be read as points.
  scale.pixelsPerEmu = 1.0 / 12700;  // a pixel per point
  scale.unknownSize = 2000;
  // The widths are measured with ample room, so neither text wraps and the results hold whatever
  // font is installed.
  const double wide = SlideTextBlock(look, 10000, scale).usedWidth();
  const double word = SlideTextBlock(plainTextLook("Xsmall"), 10000, scale).usedWidth();
  ASSERT_LT(word, wide);
  // Halfway between the two widths there is room for the word alone but not for the whole line.
  // The blank stays at the end of the first line.
  EXPECT_EQ(SlideTextBlock(look, (word + wide) / 2, scale).lineTexts(), QStringList({"a ", "Xsmall"}));

  // Numbered and bulleted paragraphs at two levels; a Symbol bullet and a Symbol character in the text.
  TextLook list = plainTextLook(QString::fromUtf16(u"one\rtwo\rdeeper\r\uF0B7 sign"));
  // Both paragraphs carry the same numbering, so the "2." expected below has to come from counting
  // neighbouring paragraphs.
  list.paragraphs[0].bullet = {BulletLook::Kind::Number, {}, {}, "arabicPeriod", 1, 100};
  list.paragraphs[1].bullet = {BulletLook::Kind::Number, {}, {}, "arabicPeriod", 1, 100};
  list.paragraphs[2].level = 1;
  // 914400 EMU are 72 points, so 72 pixels at this scale.
  list.paragraphs[2].marginLeft = 914400;
  list.paragraphs[2].bullet = {BulletLook::Kind::Character, QString(QChar(0xB7)), "Symbol", {}, 1, 100};
  const SlideTextBlock block(list, 1000, scale);
  // The fourth paragraph has no bullet and adds no entry. Code B7 in the Symbol font is drawn as a
  // round bullet, U+2022; the text's U+F0B7 is the same code in the private use area and comes out
  // alike.
  EXPECT_EQ(block.bulletTexts(), QStringList({"1.", "2.", QString(QChar(0x2022))}));
  EXPECT_GT(block.paragraphStarts()[2], block.paragraphStarts()[0]) << "the deeper level starts further in";
  EXPECT_EQ(block.lineTexts().last(), QString::fromUtf16(u"\u2022 sign"));
}
