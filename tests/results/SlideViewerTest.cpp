/*
 * Drives the real viewer window with a small deck made by hand. A test gives the viewer the hit
 * with setHit, then the file and slide with show, and reads the result from the canvas's scene,
 * the window title and the notices. FakePrompts records messages that would otherwise open a
 * dialog. The same window also stands in as the running host for the checks that ask whether one
 * is open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "host/BuiltInHost.h"
#include "results/ShownHit.h"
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
  // A break counts as one character, so "PATH" starts at 12 and the later "path" at 31, the
  // offsets the tests pass to hitAt.
  placed.shapes.push_back(
      Shape{true, "Day one\rThe PATH to review\vand path again", true, {838200, 1825625, 6000000, 4351338}});
  placed.shapes.push_back(Shape{false, QString(), true, {7200000, 1825625, 4150000, 3000000}});
  Slide unplaced;
  unplaced.shapes.push_back(Shape{true, "Heading", false, {}});
  unplaced.shapes.push_back(Shape{true, "Body one\rBody two", false, {}});
  deck.slides = {placed, unplaced, Slide{}};
  return deck;
}

// The viewer owns the canvas, so the reference is good only while the viewer lives. The result of
// findChild is used without a null test.
SlideCanvas& canvasOf(SlideViewer& viewer) {
  return *viewer.findChild<SlideCanvas*>();
}

// Shapes count from 1 and start counts characters from 0 within the shape's text. The stamp in
// foundIn stays unset, so no test gets the changed-file notice unless it fills that in.
ShownHit hitAt(int slide, int shape, int start, int length, const QString& term) {
  ShownHit hit;
  hit.slide = slide;
  hit.known = true;
  hit.shape = shape;
  hit.start = start;
  hit.length = length;
  hit.term = term;
  return hit;
}

bool isInside(const QRectF& inner, const QRectF& outer) {
  return outer.adjusted(-1, -1, 1, 1).contains(inner);
}
}  // namespace

TEST(SlideViewer, ShowsTheSlideWithItsTextsWhereTheySitAndTheRowsOccurrenceMarked) {
  FakePrompts prompts;
  // These tests never press the open button, so no function to open files is given.
  SlideViewer viewer(nullptr, prompts);
  viewer.setHit(hitAt(1, 2, 31, 4, "path"));  // the second "path" of shape 2
  viewer.show("/decks/Onboarding 2021.pptx", sampleDeck(), 1);
  // The window gets its final size only once it is on screen, and the geometry below is computed
  // from that size.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  EXPECT_TRUE(viewer.isShowing());
  EXPECT_TRUE(viewer.isWindow());
  EXPECT_EQ(viewer.windowTitle(), "Onboarding 2021.pptx - Slide 1");

  const SlideScene& scene = canvasOf(viewer).scene();
  const QRectF page = scene.page();
  EXPECT_NEAR(page.width() / page.height(), 16.0 / 9.0, 0.01);
  // Pixels per EMU, taken from the page as drawn, so the expected positions hold for any window
  // size.
  const double scale = page.width() / 12192000.0;
  const auto texts = scene.texts();
  ASSERT_EQ(texts.size(), 2u) << "the picture is not a text";
  EXPECT_EQ(texts[0].shape, 1);
  EXPECT_NEAR(texts[0].rect.left(), page.left() + 838200 * scale, 1);
  EXPECT_NEAR(texts[1].rect.top(), page.top() + 1825625 * scale, 1);
  EXPECT_NEAR(texts[1].rect.height(), 4351338 * scale, 1);
  EXPECT_EQ(texts[0].marks, 1);
  // Both "PATH" and "path" count, because matchCase is off.
  EXPECT_EQ(texts[1].marks, 2) << "case ignored, every occurrence";
  EXPECT_FALSE(texts[0].hit);
  EXPECT_TRUE(texts[1].hit);
  EXPECT_GT(texts[0].pixelSize, texts[1].pixelSize) << "a heading reads larger than body text";
  EXPECT_TRUE(isInside(scene.hitRect(), texts[1].rect));
  EXPECT_FALSE(scene.hitInBand());
  EXPECT_EQ(scene.outlines().size(), 1u) << "the picture, as an outline";

  // Another slide marks the term but holds no hit; the next show reuses the window.
  viewer.goToSlide(2);
  // The hit belongs to slide 1, so on slide 2 its rectangle is empty even though the viewer still
  // holds it.
  EXPECT_TRUE(canvasOf(viewer).scene().hitRect().isEmpty());
  ShownHit matching = hitAt(1, 2, 12, 4, "PATH");
  // With case matched, "path" at 31 no longer counts, so the marks in the same text drop from 2 to
  // 1.
  matching.options.matchCase = true;
  viewer.setHit(matching);
  viewer.show("/decks/Other.pptx", sampleDeck(), 1);
  EXPECT_EQ(viewer.windowTitle(), "Other.pptx - Slide 1");
  EXPECT_EQ(canvasOf(viewer).scene().texts()[1].marks, 1);
  EXPECT_EQ(qApp->topLevelWidgets().count(&viewer), 1);
}

TEST(SlideViewer, ShapesWithoutAPositionAreStackedInOrderWhenNothingHasOne) {
  FakePrompts prompts;
  SlideViewer viewer(nullptr, prompts);
  // "one" starts at 5 in "Body one".
  viewer.setHit(hitAt(2, 2, 5, 3, "one"));
  viewer.show("/decks/a.pptx", sampleDeck(), 2);
  const SlideScene& scene = canvasOf(viewer).scene();
  const auto stacked = scene.texts();
  ASSERT_EQ(stacked.size(), 2u);
  EXPECT_EQ(stacked[0].shape, 1);
  EXPECT_LE(stacked[0].rect.bottom(), stacked[1].rect.top() + 1);
  EXPECT_TRUE(scene.page().contains(stacked[1].rect.center()));
  // No shape on this slide has a position, so the page itself takes the texts and no band is
  // needed. The next test has placed shapes beside an unplaced one, and there the band appears.
  EXPECT_TRUE(scene.band().isEmpty());
  EXPECT_TRUE(isInside(scene.hitRect(), stacked[1].rect));
}

TEST(SlideViewer, AHitTheSlideCannotPlaceIsShownInTheBandUnderIt) {
  Deck deck = sampleDeck();
  deck.slides[0].shapes.push_back(Shape{true, "Footnote: the path of 38.3 units", false, {}});
  FakePrompts prompts;
  SlideViewer viewer(nullptr, prompts);
  // The footnote is the fourth shape, and "38.3" starts at 22 in it.
  ShownHit hit = hitAt(1, 4, 22, 4, "38.3");
  viewer.setHit(hit);
  viewer.show("/decks/a.pptx", deck, 1);
  const SlideScene& scene = canvasOf(viewer).scene();
  ASSERT_FALSE(scene.band().isEmpty());
  EXPECT_GE(scene.band().top(), scene.page().bottom());
  EXPECT_TRUE(scene.hitInBand());
  EXPECT_TRUE(isInside(scene.hitRect(), scene.band()));
  const auto texts = scene.texts();
  // The picture is not a text, so shape 4 is the third entry.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_TRUE(texts[2].inBand);
  EXPECT_TRUE(texts[2].hit);
  EXPECT_EQ(texts[2].shape, 4);
}

TEST(SlideViewer, KeysAndButtonsMoveBetweenSlidesAndEscapeCloses) {
  FakePrompts prompts;
  SlideViewer viewer(nullptr, prompts);
  viewer.show("/decks/a.pptx", sampleDeck(), 2);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  struct Step {
    Qt::Key key;
    int slide;
  };
  // Each step starts from the slide the one before left, beginning at 2. The repeated Right and
  // the Left after Home check that moving past either end stays put.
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
  // The number box works both ways: it followed the keys above, and setting it now moves the
  // viewer.
  number->setValue(3);
  EXPECT_EQ(viewer.currentSlide(), 3);

  QTest::keyClick(&canvasOf(viewer), Qt::Key_Escape);
  EXPECT_FALSE(viewer.isShowing());
}

TEST(SlideViewer, OpenInDefaultApplicationHandsOverTheFileOrSaysWhyNot) {
  QStringList opened;
  bool desktopHasOne = true;
  FakePrompts prompts;
  // The function stands for the desktop: it notes the path and answers whether an application took
  // the file. It refers to locals declared before the viewer, so they outlive it.
  SlideViewer viewer(
      [&](const QString& path) {
        opened << path;
        return desktopHasOne;
      },
      prompts);
  // The blank and the # would change or cut the path if it were handled as a URL; it must arrive
  // unchanged.
  viewer.show("/decks/with space #1.pptx", sampleDeck(), 2);
  auto* button = viewer.findChild<QPushButton*>("openInDefaultApplication");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList({"/decks/with space #1.pptx"}));
  // Only the path is handed over, so the status line has to tell the user which slide to go to.
  EXPECT_TRUE(viewer.statusText().contains("go to slide 2")) << viewer.statusText().toStdString();
  EXPECT_TRUE(prompts.calls.empty());

  desktopHasOne = false;
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, "No application is set to open \"/decks/with space #1.pptx\".");
  EXPECT_EQ(prompts.calls[0].icon, Prompts::Icon::Warning);
  EXPECT_TRUE(viewer.statusText().contains("slide 2")) << viewer.statusText().toStdString();
}

TEST(SlideViewer, CountsAsTheRunningHostAndTheHostsQuitClosesIt) {
  FakePrompts prompts;
  SlideViewer viewer(nullptr, prompts);
  // The factory is given the viewer, so whether a host is running depends on whether this window
  // is showing.
  BuiltInHostFactory hosts(&viewer);
  EXPECT_FALSE(IsPowerPointRunning(hosts));
  viewer.show("/decks/a.pptx", sampleDeck(), 1);
  EXPECT_TRUE(IsPowerPointRunning(hosts));
  hosts.create()->quit();
  EXPECT_FALSE(viewer.isShowing());
  // Once the viewer is closed there is nothing to warn about, so the answer is false and no prompt
  // appears.
  EXPECT_FALSE(WarnIfPowerPointOpen(hosts, prompts));
  EXPECT_TRUE(prompts.calls.empty());
}

TEST(SlideViewer, SaysSoAboveTheSlideWhenTheFileHasChangedSinceTheSearch) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("deck.pptx");
  auto write = [&](const char* text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  write("as searched");
  FakePrompts prompts;
  SlideViewer viewer(nullptr, prompts);
  ShownHit hit = hitAt(1, 1, 0, 8, "training");
  // The stamp is taken before the file is replaced, as a search would have stored it with the row.
  hit.foundIn = regularFileStamp(path);
  ASSERT_TRUE(hit.foundIn);
  viewer.setHit(hit);
  viewer.show(path, sampleDeck(), 1);
  EXPECT_TRUE(viewer.changedNotice().isEmpty());
  // isVisibleTo asks whether the label would show along with the viewer, so the answer does not
  // depend on the window being on screen yet.
  EXPECT_FALSE(viewer.findChild<QLabel*>("changedNotice")->isVisibleTo(&viewer));

  // Replaced by another file: the notice, and the slide still shows.
  QFile::remove(path);
  // The new content differs in length, so the two files can be told apart even if they were
  // written within the same clock tick.
  write("replaced since, and longer");
  // The hit is not set again: show compares the stamp already held with the file as it is now.
  viewer.show(path, sampleDeck(), 1);
  EXPECT_EQ(viewer.changedNotice(),
            "This file has changed since it was searched; the text found may no longer be here");
  EXPECT_TRUE(viewer.findChild<QLabel*>("changedNotice")->isVisibleTo(&viewer));
  EXPECT_FALSE(canvasOf(viewer).scene().texts().empty());

  // A row that does not know its file's stamp says nothing.
  viewer.setHit(hitAt(1, 1, 0, 8, "training"));
  viewer.show(path, sampleDeck(), 1);
  EXPECT_TRUE(viewer.changedNotice().isEmpty());
}
