#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

#include "host/BuiltInHost.h"
#include "results/gui/SlideCanvas.h"
#include "results/gui/SlideViewer.h"
#include "search/HostChecks.h"
#include "support/FakePrompts.h"

namespace {
// A 16:9 deck: slide 1 with a placed title, body and picture; slide 2 with
// text that has no position; slide 3 empty.
Deck sampleDeck() {
  Deck deck;
  deck.slideWidth = 12192000;
  deck.slideHeight = 6858000;
  Slide placed;
  placed.shapes.push_back(Shape{true, "Training path", true, {838200, 365125, 10515600, 1325563}});
  placed.shapes.push_back(
      Shape{true, "Day one\rThe PATH to review\vand path again", true, {838200, 1825625, 6000000, 4351338}});
  placed.shapes.push_back(Shape{false, QString(), true, {7200000, 1825625, 4150000, 3000000}});
  Slide unplaced;
  unplaced.shapes.push_back(Shape{true, "Heading", false, {}});
  unplaced.shapes.push_back(Shape{true, "Body one\rBody two", false, {}});
  deck.slides = {placed, unplaced, Slide{}};
  return deck;
}

SlideCanvas& canvasOf(SlideViewer& viewer) {
  return *viewer.findChild<SlideCanvas*>();
}
}  // namespace

TEST(SlideViewer, ShowsTheSlideAtItsShapeWithTextWhereItSitsAndTheTermHighlighted) {
  SlideViewer viewer(nullptr);
  viewer.setHighlight("path", false);
  viewer.show("/decks/Onboarding 2021.pptx", sampleDeck(), 1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  EXPECT_TRUE(viewer.isShowing());
  EXPECT_TRUE(viewer.isWindow());
  EXPECT_EQ(viewer.windowTitle(), "Onboarding 2021.pptx - Slide 1");

  SlideCanvas& canvas = canvasOf(viewer);
  const QRectF page = canvas.pageRect();
  EXPECT_NEAR(page.width() / page.height(), 16.0 / 9.0, 0.01);
  const double scale = page.width() / 12192000.0;
  const auto placed = canvas.placedTexts();
  ASSERT_EQ(placed.size(), 2u) << "the picture is not a text shape";
  EXPECT_EQ(placed[0].shape, 1);
  EXPECT_NEAR(placed[0].rect.left(), page.left() + 838200 * scale, 1);
  EXPECT_NEAR(placed[1].rect.top(), page.top() + 1825625 * scale, 1);
  EXPECT_NEAR(placed[1].rect.height(), 4351338 * scale, 1);
  EXPECT_EQ(placed[0].highlights, 1);
  EXPECT_EQ(placed[1].highlights, 2) << "case ignored, every occurrence";
  EXPECT_GT(placed[0].pixelSize, placed[1].pixelSize) << "a heading reads larger than body text";

  // The next show reuses the window with the term given for it.
  viewer.setHighlight("PATH", true);
  viewer.show("/decks/Other.pptx", sampleDeck(), 1);
  EXPECT_EQ(viewer.windowTitle(), "Other.pptx - Slide 1");
  EXPECT_EQ(canvas.placedTexts()[1].highlights, 1);
  EXPECT_EQ(qApp->topLevelWidgets().count(&viewer), 1);
}

TEST(SlideViewer, ShapesWithoutAPositionAreStackedInOrder) {
  SlideViewer viewer(nullptr);
  viewer.show("/decks/a.pptx", sampleDeck(), 2);
  const auto stacked = canvasOf(viewer).placedTexts();
  ASSERT_EQ(stacked.size(), 2u);
  EXPECT_EQ(stacked[0].shape, 1);
  EXPECT_LE(stacked[0].rect.bottom(), stacked[1].rect.top() + 1);
  EXPECT_TRUE(canvasOf(viewer).pageRect().contains(stacked[1].rect.center()));
}

TEST(SlideViewer, KeysAndButtonsMoveBetweenSlidesAndEscapeCloses) {
  SlideViewer viewer(nullptr);
  viewer.show("/decks/a.pptx", sampleDeck(), 2);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  struct Step {
    Qt::Key key;
    int slide;
  };
  const Step steps[] = {{Qt::Key_Right, 3},  {Qt::Key_Right, 3},    {Qt::Key_Home, 1},
                        {Qt::Key_Left, 1},   {Qt::Key_PageDown, 2}, {Qt::Key_End, 3},
                        {Qt::Key_PageUp, 2}, {Qt::Key_Up, 1},       {Qt::Key_Down, 2}};
  for (const Step& s : steps) {
    QTest::keyClick(&canvasOf(viewer), s.key);
    EXPECT_EQ(viewer.currentSlide(), s.slide) << s.key;
  }
  EXPECT_EQ(viewer.windowTitle(), "a.pptx - Slide 2");

  auto* number = viewer.findChild<QSpinBox*>("slideNumber");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->value(), 2);
  number->setValue(3);
  EXPECT_EQ(viewer.currentSlide(), 3);

  QTest::keyClick(&canvasOf(viewer), Qt::Key_Escape);
  EXPECT_FALSE(viewer.isShowing());
}

TEST(SlideViewer, OpenInDefaultApplicationHandsOverTheFileAndNamesTheSlide) {
  QList<QUrl> opened;
  SlideViewer viewer([&](const QUrl& url) {
    opened << url;
    return true;
  });
  viewer.show("/decks/with space #1.pptx", sampleDeck(), 2);
  auto* button = viewer.findChild<QPushButton*>("openInDefaultApplication");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile("/decks/with space #1.pptx"));
  EXPECT_EQ(opened[0].toLocalFile(), "/decks/with space #1.pptx");
  EXPECT_TRUE(viewer.statusText().contains("go to slide 2")) << viewer.statusText().toStdString();
}

TEST(SlideViewer, CountsAsTheRunningHostAndTheHostsQuitClosesIt) {
  SlideViewer viewer(nullptr);
  BuiltInHostFactory hosts(&viewer);
  FakePrompts prompts;
  EXPECT_FALSE(IsPowerPointRunning(hosts));
  viewer.show("/decks/a.pptx", sampleDeck(), 1);
  EXPECT_TRUE(IsPowerPointRunning(hosts));
  hosts.create()->quit();
  EXPECT_FALSE(viewer.isShowing());
  EXPECT_FALSE(WarnIfPowerPointOpen(hosts, prompts));
  EXPECT_TRUE(prompts.calls.empty());
}
