// The built-in host's own rules over a .pptx: the active presentation, index
// checks, and the slide viewer that stands for a running application.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "base/Failure.h"
#include "host/BuiltInHost.h"
#include "support/FailureOf.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

// Stands in for the slide viewer without opening a window: show() writes down what it was handed,
// and the tests compare shown and boxes afterwards.
class RecordingShower : public SlideShower {
 public:
  bool isShowing() const override { return m_showing; }
  void show(const QString& path, const Deck& deck, int slide) override {
    m_showing = true;
    shown.emplace_back(path, static_cast<int>(deck.slides.size()), slide);
    // Slides count from 1, so slide 2 is element 1 of the vector. The index is not checked, so a
    // caller must pass 1 up to the number of slides.
    const auto& shapes = deck.slides[static_cast<size_t>(slide) - 1].shapes;
    // Unlike shown, which grows with each call, boxes starts afresh.
    boxes.clear();
    // A shape without a box still takes a place, as nullopt, so that an index into boxes is also
    // the index of the shape.
    for (const Shape& s : shapes) boxes.push_back(s.hasBox ? std::optional<ShapeBox>(s.box) : std::nullopt);
  }
  // Keeps shown and boxes, so they can still be looked at once the viewer is closed.
  void close() override { m_showing = false; }
  std::vector<std::tuple<QString, int, int>> shown;
  std::vector<std::optional<ShapeBox>> boxes;  // of the slide shown last

 private:
  bool m_showing = false;
};

// One session from start to end; each step relies on the state the steps before it left behind.
TEST(BuiltInHost, OpensReadsShowsAndQuits) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("deck.pptx"));
  W::Description d;
  // Shape 1 is the text box and shape 2 the picture; the slide after it stays empty, to give a
  // count of 0.
  d.slides.push_back({{W::Item::textBox(QStringLiteral("one")), W::Item::picture()}, {}});
  d.slides.push_back({{}, {}});
  W::save(d, path);

  RecordingShower shower;
  BuiltInHostFactory factory(&shower);
  EXPECT_THROW(factory.attachRunning(), Failure);  // nothing shown: not running
  auto host = factory.create();
  host->attach();
  EXPECT_EQ(host->name(), QStringLiteral("Microsoft PowerPoint"));
  EXPECT_THROW(host->slideCount(), Failure);  // no active presentation yet
  EXPECT_THROW(host->open(dir.filePath(QStringLiteral("none.pptx"))), Failure);
  // The failed open() must not leave a half-opened presentation active.
  EXPECT_THROW(host->slideCount(), Failure);

  host->open(path);
  EXPECT_EQ(host->slideCount(), 2);
  EXPECT_EQ(host->shapeCount(1), 2);
  EXPECT_EQ(host->shapeCount(2), 0);
  // With two slides, 0 and 3 are the nearest numbers outside the range on either side.
  EXPECT_THROW(host->shapeCount(0), Failure);
  EXPECT_THROW(host->shapeCount(3), Failure);
  EXPECT_THROW(host->hasTextFrame(1, 3), Failure);
  EXPECT_EQ(host->textRange(1, 1), QStringLiteral("one"));
  EXPECT_THROW(host->textRange(1, 2), Failure);  // a picture has no text frame
  // Searching a shape that has no text is a failure too, not a search without a match.
  EXPECT_THROW(host->find(1, 2, TermMatcher(QStringLiteral("x"), MatchOptions{.matchCase = false}), 0),
               Failure);
  // Positions count from 1: ignoring case, "NE" is found in "one" at its second character, hence
  // 2.
  EXPECT_EQ(host->find(1, 1, TermMatcher(QStringLiteral("NE"), MatchOptions{.matchCase = false}), 0)->start,
            2);
  EXPECT_FALSE(host->find(1, 1, TermMatcher(QStringLiteral("NE"), MatchOptions{.matchCase = true}), 0));

  // A refused slide must not reach the viewer: the single entry expected in shown below comes from
  // selectSlide(2) alone.
  EXPECT_THROW(host->selectSlide(3), Failure);
  host->selectSlide(2);
  ASSERT_EQ(shower.shown.size(), 1u);
  EXPECT_EQ(shower.shown[0], std::make_tuple(path, 2, 2));
  EXPECT_NO_THROW(factory.attachRunning());  // a shown slide counts as running

  // Quitting closes the viewer and drops the presentation, so the host and the factory are back to
  // failing as they did at the start.
  host->quit();
  EXPECT_FALSE(shower.isShowing());
  EXPECT_THROW(host->slideCount(), Failure);
  EXPECT_THROW(factory.attachRunning(), Failure);
}

// EXPECT_EQ would look for this operator from inside gtest and miss it in this unnamed namespace,
// so the tests compare with == inside EXPECT_TRUE.
bool operator==(const ShapeBox& a, const ShapeBox& b) {
  return a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy;
}

// Searching reads the texts only; a shown slide still has every box, the
// inherited ones included, and the file as it was searched.
TEST(BuiltInHost, AShownSlideHasTheBoxesItsShapesInherit) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("deck.pptx"));
  W::Description d;
  // Four different values, so that two fields mixed up would show.
  const ShapeBox own{1, 2, 3, 4};
  // The two placeholders are given no box: the title is expected to get the layout's and the body
  // the master's, while the text box keeps its own.
  d.slides.push_back({{W::Item::placeholderShape(W::PlaceholderType::Title, QStringLiteral("Title")),
                       W::Item::placeholderShape(W::PlaceholderType::Body, QStringLiteral("Body")),
                       W::Item::textBox(QStringLiteral("box"), own)},
                      {}});
  W::save(d, path);

  RecordingShower shower;
  BuiltInHostFactory factory(&shower);
  auto host = factory.create();
  host->open(path);
  host->selectSlide(1);
  ASSERT_EQ(shower.boxes.size(), 3u);
  ASSERT_TRUE(shower.boxes[0] && shower.boxes[1] && shower.boxes[2]);
  EXPECT_TRUE(*shower.boxes[0] == W::layoutTitleBox);
  EXPECT_TRUE(*shower.boxes[1] == W::masterBodyBox);
  EXPECT_TRUE(*shower.boxes[2] == own);

  // Changed on disk after it was opened: shown as it was read, never other shapes.
  W::Description changed;
  changed.slides.push_back({{W::Item::textBox(QStringLiteral("other"), own)}, {}});
  auto second = factory.create();
  second->open(path);
  // The new deck has one shape and the opened one three, so a slide taken from the file at this
  // point would give one box.
  W::save(changed, path);
  second->selectSlide(1);
  EXPECT_EQ(shower.boxes.size(), 3u);
}

}  // namespace

TEST(BuiltInHost, AFileThatCannotBeOpenedIsNamedInTheFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto write = [&](const char* name, const QByteArray& bytes) {
    // The file is closed when the lambda returns, so its bytes are on disk before a host opens it.
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  // Starts with the signature of a zip entry, but no valid entry follows.
  write("damaged.pptx", "PK\x03\x04 not a zip package at all");
  write("empty.odp", "");
  BuiltInHostFactory factory;
  for (const char* name : {"none.pptx", "damaged.pptx", "empty.odp"}) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    const QString prefix = QString::fromLatin1(name) + QStringLiteral(": ");
    // Read straight from the file, and through the factory's cache and read-ahead.
    BuiltInHost plain(nullptr);
    const QString direct = failureOf([&] { plain.open(path); });
    // The longer size demands a reason after the name: "none.pptx: " alone would not do.
    EXPECT_TRUE(direct.startsWith(prefix) && direct.size() > prefix.size()) << direct.toStdString();
    factory.expectFiles({path});
    const QString cached = failureOf([&] { factory.create()->open(path); });
    // Whichever way the file was read, the user must see the same words.
    EXPECT_EQ(cached, direct);
  }
}
