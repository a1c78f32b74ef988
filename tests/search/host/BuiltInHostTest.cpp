// The built-in host's own rules over a .pptx: the active presentation, index
// checks, and the slide viewer that stands for a running application.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/Failure.h"
#include "search/host/BuiltInHost.h"
#include "search/host/ooxml/PresentationWriter.h"

namespace {

using W = PresentationWriter;

// Keeps the showing state that the factory consults when asked for a running application. Closing
// ends that state but leaves the recorded calls in place.
class RecordingShower : public SlideShower {
 public:
  bool isShowing() const override { return m_showing; }
  void show(const QString& path, const Deck& deck, int slide) override {
    m_showing = true;
    shown.emplace_back(path, static_cast<int>(deck.slides.size()), slide);
  }
  void close() override { m_showing = false; }
  // Path, number of slides in the deck, and the slide asked for.
  std::vector<std::tuple<QString, int, int>> shown;

 private:
  bool m_showing = false;
};

// The steps build on one another: one host goes from no presentation through a failed and a
// successful open to quit.
TEST(BuiltInHost, OpensReadsShowsAndQuits) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("deck.pptx"));
  W::Description d;
  d.slides.push_back({{W::Item::textBox(QStringLiteral("one")), W::Item::picture()}, {}});
  d.slides.push_back({{}, {}});
  W::save(d, path);

  // Declared before the factory, which holds a pointer to it, so it is destroyed after it.
  RecordingShower shower;
  BuiltInHostFactory factory(&shower);
  EXPECT_THROW(factory.attachRunning(), Failure);  // nothing shown: not running
  auto host = factory.create();
  host->attach();
  EXPECT_EQ(host->name(), QStringLiteral("Microsoft PowerPoint"));
  EXPECT_THROW(host->slideCount(), Failure);  // no active presentation yet
  EXPECT_THROW(host->open(dir.filePath(QStringLiteral("none.pptx"))), Failure);
  // The failed open did not leave a presentation active.
  EXPECT_THROW(host->slideCount(), Failure);

  host->open(path);
  EXPECT_EQ(host->slideCount(), 2);
  EXPECT_EQ(host->shapeCount(1), 2);
  EXPECT_EQ(host->shapeCount(2), 0);
  // Slides count from 1, so with two slides both 0 and 3 are out of range.
  EXPECT_THROW(host->shapeCount(0), Failure);
  EXPECT_THROW(host->shapeCount(3), Failure);
  EXPECT_THROW(host->hasTextFrame(1, 3), Failure);
  EXPECT_EQ(host->textRange(1, 1), QStringLiteral("one"));
  EXPECT_THROW(host->textRange(1, 2), Failure);  // a picture has no text frame
  EXPECT_THROW(host->find(1, 2, QStringLiteral("x"), false, 0), Failure);
  // Positions count from 1 too: "NE" is found in "one" at 2 when case is ignored, and not at all
  // when it matters.
  EXPECT_EQ(host->find(1, 1, QStringLiteral("NE"), false, 0)->start, 2);
  EXPECT_FALSE(host->find(1, 1, QStringLiteral("NE"), true, 0));

  // The rejected slide must not reach the shower, hence the single recorded call below.
  EXPECT_THROW(host->selectSlide(3), Failure);
  host->selectSlide(2);
  ASSERT_EQ(shower.shown.size(), 1u);
  EXPECT_EQ(shower.shown[0], std::make_tuple(path, 2, 2));
  EXPECT_NO_THROW(factory.attachRunning());  // a shown slide counts as running

  // Quitting closes the viewer and drops the presentation, so the factory again finds nothing
  // running.
  host->quit();
  EXPECT_FALSE(shower.isShowing());
  EXPECT_THROW(host->slideCount(), Failure);
  EXPECT_THROW(factory.attachRunning(), Failure);
}

}  // namespace
