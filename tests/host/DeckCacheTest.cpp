// The cache of parsed decks and reading ahead: what open() returns and throws
// is what reading the file at that moment gives.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "base/Failure.h"
#include "host/BuiltInHost.h"
#include "host/DeckCache.h"
#include "writer/PresentationWriter.h"

namespace {

using namespace std::chrono_literals;

// Decks of one shape holding the file's bytes, and read inside one inner
// text too; a file starting with "bad" fails with its content as
// description, one starting with "kept" comes as if from the deck store.
// Every read is counted.
class CountingReader {
 public:
  std::atomic<int> reads{0}, insideReads{0};
  std::function<void(const QString&)> beforeRead;

  Deck operator()(const QString& path, bool inside = false) {
    if (beforeRead) beforeRead(path);
    ++reads;
    if (inside) ++insideReads;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Failure(QStringLiteral("File not found"));
    const QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QLatin1String("bad"))) throw Failure(text);
    Deck deck;
    deck.slides.resize(1);
    deck.slides[0].shapes.push_back(Shape{true, text, false, {}});
    if (inside) deck.slides[0].nested.push_back({1, SlidePlace::groupMember({}, 1), text});
    return deck;
  }
};

class DeckCacheTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  CountingReader reader;

  // Files written here are trusted at once (no racy margin) unless a test says otherwise.
  std::unique_ptr<DeckCache> cache(DeckCache::Limits limits = {DeckCache::maxDecks, DeckCache::maxBytes, 0}) {
    return std::make_unique<DeckCache>(
        [this](const QString& p, bool inside, const QStringList&) {
          Deck deck = reader(p, inside);
          const bool kept = textOf(deck).startsWith(QLatin1String("kept"));
          return DeckCache::ReadDeck{std::move(deck), {.fromStore = kept, .onlyTextsHolding = {}}};
        },
        2, limits);
  }
  QString write(const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }
  static QString textOf(const Deck& deck) { return deck.slides[0].shapes[0].text; }
  static QString textOf(const std::shared_ptr<const Deck>& deck) { return textOf(*deck); }
  static QString failureOf(DeckCache& c, const QString& path) {
    try {
      c.open(path);
    } catch (const Failure& f) {
      return f.description();
    }
    return QStringLiteral("(no failure)");
  }
  // Waits until the worker threads have read `n` files.
  void waitForReads(int n) {
    for (int i = 0; i < 500 && reader.reads < n; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GE(reader.reads, n);
  }
};

TEST_F(DeckCacheTest, AnUnchangedFileIsReadOnceAChangedOneAgain) {
  auto c = cache();
  const QString a = write("a.pptx", "alpha");
  EXPECT_EQ(textOf(c->open(a)), "alpha");
  EXPECT_EQ(textOf(c->open(a)), "alpha");
  EXPECT_EQ(reader.reads, 1);

  write("a.pptx", "alpha, longer");  // another size
  EXPECT_EQ(textOf(c->open(a)), "alpha, longer");
  EXPECT_EQ(reader.reads, 2);
  write("a.pptx", "ALPHA, LONGER");  // the same size, another time stamp
  QFile touched(a);
  ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
  touched.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
  touched.close();
  EXPECT_EQ(textOf(c->open(a)), "ALPHA, LONGER");
  EXPECT_EQ(reader.reads, 3);

  // Failures are never cached; a missing file says so each time.
  const QString bad = write("bad.pptx", "bad: damaged");
  EXPECT_EQ(failureOf(*c, bad), "bad: damaged");
  EXPECT_EQ(failureOf(*c, bad), "bad: damaged");
  EXPECT_EQ(failureOf(*c, dir.filePath("none.pptx")), "File not found");
  EXPECT_EQ(reader.reads, 6);
}

TEST_F(DeckCacheTest, ADeckTheStoreServedIsKeptTheSecondTimeOnly) {
  auto c = cache();
  const QString kept = write("kept.pptx", "kept in the store");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(textOf(c->open(kept)), "kept in the store");
  EXPECT_EQ(reader.reads, 2);  // once for this open only, then kept
}

TEST_F(DeckCacheTest, ReleasedDecksAreLetGoOfOnAWorkerOrAtOnce) {
  auto c = cache();
  // Decks the store served once are not held by the cache: a release lets go of the last holder.
  std::weak_ptr<const Deck> beforeWorkers = c->open(write("kept0.pptx", "kept 0"));
  EXPECT_TRUE(beforeWorkers.expired()) << "nobody holds what open() gave and dropped";
  std::shared_ptr<const Deck> held = c->open(write("kept1.pptx", "kept 1"));
  std::weak_ptr<const Deck> noWorker = held;
  c->release(std::move(held));
  EXPECT_TRUE(noWorker.expired()) << "without workers, let go of at once";

  c->readAhead({write("a.pptx", "alpha")});  // starts the workers
  waitForReads(3);
  std::vector<std::weak_ptr<const Deck>> released;
  for (int i = 0; i < 11; ++i) {  // a batch and three more
    std::shared_ptr<const Deck> deck = c->open(write(qPrintable(QStringLiteral("k%1.pptx").arg(i)), "kept"));
    released.push_back(deck);
    c->release(std::move(deck));
  }
  // What is left after the last batch is let go of at the end of the pass.
  c->endPass();
  for (int i = 0;
       i < 500 && !std::all_of(released.begin(), released.end(), [](auto& w) { return w.expired(); }); ++i)
    std::this_thread::sleep_for(10ms);
  for (const auto& w : released) EXPECT_TRUE(w.expired());
}

TEST_F(DeckCacheTest, AFileReadMomentsAfterItWasWrittenIsNotServedAgain) {
  auto c = cache(DeckCache::Limits());  // the real margin
  const QString a = write("a.pptx", "alpha");
  c->open(a);
  c->open(a);
  EXPECT_EQ(reader.reads, 2) << "its time stamp could still hide a change";
}

TEST_F(DeckCacheTest, DecksReadAheadAndTheirFailuresReachOpenUnchanged) {
  auto c = cache();
  const QString a = write("a.pptx", "alpha");
  const QString bad = write("b.pptx", "bad: truncated");
  const QString d = write("d.pptx", "delta");
  c->readAhead({a, bad, d});
  waitForReads(3);
  EXPECT_EQ(textOf(c->open(a)), "alpha");
  EXPECT_EQ(failureOf(*c, bad), "bad: truncated");
  EXPECT_EQ(textOf(c->open(d)), "delta");
  EXPECT_EQ(reader.reads, 3) << "each file was read once, ahead";
  // A failure read ahead is handed out once; the next open tries again.
  EXPECT_EQ(failureOf(*c, bad), "bad: truncated");
  EXPECT_EQ(reader.reads, 4);
}

TEST_F(DeckCacheTest, OpenWaitsForAFileBeingReadAhead) {
  auto c = cache();
  const QString slow = write("slow.pptx", "slow");
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  reader.beforeRead = [&](const QString& p) {
    if (p != slow) return;
    started.set_value();
    released.wait();
  };
  c->readAhead({slow});
  started.get_future().wait();
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    release.set_value();
  });
  EXPECT_EQ(textOf(c->open(slow)), "slow");
  releaser.join();
  EXPECT_EQ(reader.reads, 1);
}

TEST_F(DeckCacheTest, AFileChangedAfterItWasReadAheadIsReadAgain) {
  auto c = cache();
  const QString a = write("a.pptx", "alpha");
  c->readAhead({a});
  waitForReads(1);
  write("a.pptx", "alpha, changed");
  EXPECT_EQ(textOf(c->open(a)), "alpha, changed");
  EXPECT_EQ(reader.reads, 2);
}

TEST_F(DeckCacheTest, DecksOfEarlierPassesMakeRoomLeastRecentlyUsedFirst) {
  auto c = cache({2, DeckCache::maxBytes, 0});
  const QString a = write("a.pptx", "alpha"), b = write("b.pptx", "beta"), d = write("d.pptx", "delta");
  c->open(a);
  c->open(b);
  c->endPass();  // the pass ends
  c->open(a);    // a is used in this pass, b is not
  c->open(d);    // over two decks: b goes
  EXPECT_EQ(c->deckCount(), 2);
  EXPECT_EQ(reader.reads, 3);
  c->open(a);
  c->open(d);
  EXPECT_EQ(reader.reads, 3);
  c->open(b);  // read again, and not kept: a and d are in use in this pass
  c->open(b);
  EXPECT_EQ(reader.reads, 5);

  // The byte bound: room for one deck only.
  CountingReader sizing;
  const qint64 one = DeckCache::costOf(sizing(a));
  auto small = cache({100, one + one / 2, 0});
  small->open(a);
  small->endPass();
  small->open(d);
  EXPECT_EQ(small->deckCount(), 1);
  EXPECT_LE(small->byteCount(), one + one / 2);
}

// A deck read with the texts inside shapes serves every open; a plain one
// only plain opens: asked for more, the file is read again (now or ahead) and
// the deeper deck takes its place. Inner texts count in a deck's cost.
TEST_F(DeckCacheTest, DeepDecksServeEveryOpenPlainOnesOnlyPlainOpens) {
  auto c = cache();
  const QString a = write("a.pptx", "alpha"), b = write("b.pptx", "beta");
  EXPECT_TRUE(c->open(a)->slides[0].nested.empty());
  EXPECT_EQ(c->open(a, true)->slides[0].nested.size(), 1u);
  EXPECT_EQ(c->open(a)->slides[0].nested.size(), 1u) << "the deep deck took the plain one's place";
  c->open(a, true);
  EXPECT_EQ(reader.reads, 2);
  EXPECT_EQ(c->deckCount(), 1);

  c->open(b);
  c->readAhead({b}, true);  // held plain: read ahead again, inside too
  waitForReads(4);
  EXPECT_EQ(c->open(b, true)->slides[0].nested.size(), 1u);
  c->readAhead({a, b});  // held deep enough: nothing to read
  EXPECT_EQ(c->open(b)->slides[0].nested.size(), 1u);
  EXPECT_EQ(reader.reads, 4);
  EXPECT_EQ(reader.insideReads, 2);

  // Read ahead plain, opened inside: read again.
  const QString d = write("d.pptx", "delta");
  c->readAhead({d});
  waitForReads(5);
  EXPECT_EQ(c->open(d, true)->slides[0].nested.size(), 1u);
  EXPECT_EQ(reader.reads, 6);

  CountingReader sizing;
  EXPECT_GT(DeckCache::costOf(sizing(a, true)), DeckCache::costOf(sizing(a)));
}

// A list longer than the cache, searched again and again: the decks kept the
// first time are found every time after, instead of each deck pushing out the
// one needed next.
TEST_F(DeckCacheTest, ALongListKeepsItsFirstDecksFromPassToPass) {
  auto c = cache({3, DeckCache::maxBytes, 0});
  QStringList files;
  for (const char* name : {"1.pptx", "2.pptx", "3.pptx", "4.pptx", "5.pptx", "6.pptx"})
    files << write(name, QByteArray("deck ") + name);
  for (int pass = 1; pass <= 3; ++pass) {
    const int before = reader.reads;
    for (const QString& f : files) EXPECT_EQ(textOf(c->open(f)), "deck " + QFileInfo(f).fileName());
    c->endPass();
    EXPECT_EQ(reader.reads - before, pass == 1 ? 6 : 3) << "pass " << pass;
  }
}

// Through the host: what the hosts of one factory report does not depend on
// whether the file was read ahead or cached.
TEST(BuiltInHostCache, HostsReportTheFileAsItIsNow) {
  using W = PresentationWriter;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("deck.pptx"));
  const QString bad = dir.filePath(QStringLiteral("bad.pptx"));
  auto save = [&](const QString& text) {
    W::Description d;
    d.slides.push_back({{W::Item::textBox(text)}, {}});
    W::save(d, path);
  };
  save(QStringLiteral("first"));
  QFile damaged(bad);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("PK\x03\x04 not really");
  damaged.close();

  QString expectedFailure;
  try {
    BuiltInHost(nullptr).open(bad);
  } catch (const Failure& f) {
    expectedFailure = f.description();
  }
  ASSERT_FALSE(expectedFailure.isEmpty());

  BuiltInHostFactory factory;
  EXPECT_GT(factory.filesAhead(), 0);
  factory.expectFiles({bad, path});
  auto host = factory.create();
  try {
    host->open(bad);
    ADD_FAILURE() << "a damaged file opened";
  } catch (const Failure& f) {
    EXPECT_EQ(f.description(), expectedFailure);
  }
  host->open(path);
  EXPECT_EQ(host->textRange(1, 1), QStringLiteral("first"));
  host->quit();

  save(QStringLiteral("second, longer"));
  auto again = factory.create();
  again->open(path);
  EXPECT_EQ(again->textRange(1, 1), QStringLiteral("second, longer"));
}

}  // namespace
