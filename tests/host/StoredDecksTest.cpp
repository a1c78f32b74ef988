// Decks through the deck store: a deck kept comes back exactly as read, for
// the same version of the file only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "base/TextFind.h"
#include "host/BuiltInHost.h"
#include "host/SlideShower.h"
#include "host/StoredDecks.h"
#include "readers/PresentationReader.h"
#include "store/DeckStore.h"
#include "support/FailingFiles.h"
#include "support/PlaceNamed.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

bool sameDeck(const Deck& a, const Deck& b) {
  if (a.slides.size() != b.slides.size()) return false;
  for (size_t i = 0; i < a.slides.size(); ++i) {
    const Slide &x = a.slides[i], &y = b.slides[i];
    if (x.shapes.size() != y.shapes.size() || x.nested.size() != y.nested.size()) return false;
    for (size_t j = 0; j < x.shapes.size(); ++j)
      if (x.shapes[j].hasTextFrame != y.shapes[j].hasTextFrame || x.shapes[j].text != y.shapes[j].text)
        return false;
    for (size_t j = 0; j < x.nested.size(); ++j)
      if (x.nested[j].shape != y.nested[j].shape || x.nested[j].where != y.nested[j].where ||
          x.nested[j].text != y.nested[j].text)
        return false;
  }
  return true;
}

// Sets a file's modification time back, so that it counts as settled.
void settle(const QString& path, qint64 secondsAgo = 60) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[0].tv_sec -= secondsAgo;
  times[1].tv_sec -= secondsAgo;
  ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

TEST(StoredDecks, BodiesHoldTheDeckAndNothingElseReadsAsOne) {
  Deck deck;
  deck.slides.resize(3);
  deck.slides[0].shapes = {Shape{true, QStringLiteral("Title \u00E9\r\x0B😀"), false, {}},
                           Shape{false, QString(), false, {}}};
  deck.slides[2].shapes = {Shape{true, QString(), false, {}}};
  deck.slides[2].nested = {{1, placeNamed("group 1"), QStringLiteral("member")},
                           {0, SlidePlace::notes(), QStringLiteral("notes text")}};
  const QByteArray body = StoredDecks::bodyOf(deck);
  const std::optional<Deck> back = StoredDecks::deckOf(body);
  ASSERT_TRUE(back);
  EXPECT_TRUE(sameDeck(*back, deck));
  EXPECT_FALSE(back->boxesRead);
  for (qsizetype n = 0; n < body.size(); ++n) EXPECT_FALSE(StoredDecks::deckOf(body.left(n))) << n;
  EXPECT_FALSE(StoredDecks::deckOf(body + 'x'));
  QByteArray huge = body;
  huge[1] = char(0xFF);  // a slide count far beyond what follows
  EXPECT_FALSE(StoredDecks::deckOf(huge));
}

TEST(StoredDecks, TextsComeBackAsAReadingThroughUtf8GivesThem) {
  // Each text is written on its own: a surrogate left open at the end of
  // one never pairs with the start of the next. A lone surrogate comes back
  // as toUtf8() writes it.
  const QChar high(0xD83D), low(0xDE00);
  const QString long8 = QStringLiteral("sixteen letters ");
  const QStringList texts = {QStringLiteral("a") + QChar(0xD800),
                             QChar(0xDC00) + QStringLiteral("b"),
                             QString(high) + low + QStringLiteral(" pair"),
                             QString(low) + high + QStringLiteral(" reversed"),
                             QString(high) + QStringLiteral("x") + low,
                             long8 + QChar(0xE9) + long8 + QChar(0x20AC) + long8 + high + low + long8,
                             QString(QChar(0x7F)) + QChar(0x80) + QChar(0x7FF) + QChar(0x800) + QChar(0xFFFF),
                             long8 + long8 + QChar(0xDBFF)};
  Deck deck;
  deck.slides.resize(1);
  for (const QString& t : texts) deck.slides[0].shapes.push_back(Shape{true, t, false, {}});
  const std::optional<Deck> back = StoredDecks::deckOf(StoredDecks::bodyOf(deck));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->slides[0].shapes.size(), size_t(texts.size()));
  for (qsizetype i = 0; i < texts.size(); ++i)
    EXPECT_EQ(back->slides[0].shapes[size_t(i)].text, QString::fromUtf8(texts[i].toUtf8())) << i;
}

// A deck served for a search's terms: a text that cannot hold one is left
// empty in its place for a host, and for the search itself left out, with
// the shapes after a slide's last that may; the shapes that stay keep their
// numbers. Without terms the deck is whole.
TEST(StoredDecks, ADeckForASearchLeavesOutWhatCannotHoldItsTerms) {
  Deck deck;
  deck.slides.resize(3);
  deck.slides[0].shapes = {Shape{true, QStringLiteral("beta"), false, {}},
                           Shape{false, QStringLiteral("ALPHA one"), false, {}},
                           Shape{true, QStringLiteral("gamma"), false, {}}};
  deck.slides[1].shapes = {Shape{true, QStringLiteral("beta"), false, {}}};
  deck.slides[1].nested = {{1, placeNamed("group 1"), QStringLiteral("alpha")}};
  deck.slides[2].nested = {{1, placeNamed("group 1"), QStringLiteral("beta")},
                           {0, placeNamed("notes"), QStringLiteral("an alpha")}};
  const QByteArray body = StoredDecks::bodyOf(deck);
  const TermPrefilter alpha({QStringLiteral("alpha")}, false);

  const std::optional<Deck> forHost = StoredDecks::deckOf(body, true, &alpha);
  ASSERT_TRUE(forHost);
  Deck expected = deck;
  expected.slides[0].shapes[0].text.clear();
  expected.slides[0].shapes[2].text.clear();
  expected.slides[1].shapes[0].text.clear();
  expected.slides[2].nested[0].text.clear();
  EXPECT_TRUE(sameDeck(*forHost, expected));

  const std::optional<Deck> forSearch = StoredDecks::deckOf(body, true, &alpha, StoredDecks::Leaving::Out);
  ASSERT_TRUE(forSearch);
  expected.slides[0].shapes.pop_back();
  expected.slides[0].shapes[0] = Shape{};  // left out: a place holder with nothing to find
  expected.slides[1].shapes[0] = Shape{};  // kept for the text inside it
  expected.slides[2].nested.erase(expected.slides[2].nested.begin());
  EXPECT_TRUE(sameDeck(*forSearch, expected));
  EXPECT_EQ(forSearch->slides[0].shapes[1].text, QStringLiteral("ALPHA one")) << "numbered as in the file";

  const std::optional<Deck> whole = StoredDecks::deckOf(body, true, nullptr, StoredDecks::Leaving::Out);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(sameDeck(*whole, deck));
}

class StoredDeckReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = DeckStore::open(
        dir.filePath("store/decks.sqlite"), qint64(64) << 20, [this](const QString& w) { warnings << w; },
        [](const QByteArray& body) { return StoredDecks::indexTextOf(body); });
    ASSERT_TRUE(store);
    W::Description d;
    d.slides.push_back(
        {{W::Item::textBox(QStringLiteral("alpha")), W::Item::table({{QStringLiteral("cell")}})}, {}});
    W::save(d, path());
  }
  QString path() const { return dir.filePath("deck.pptx"); }
  // Writes the deck again with another text.
  void rewrite(const QString& text) {
    W::Description d;
    d.slides.push_back({{W::Item::textBox(text), W::Item::table({{QStringLiteral("cell")}})}, {}});
    W::save(d, path());
  }
  // How often the deck's file was read.
  int reads() const { return files.readsOf(path()); }

  FailingFiles files;  // fails nothing here: counts the reads
  QTemporaryDir dir;
  QStringList warnings;
  std::unique_ptr<DeckStore> store;
};

TEST_F(StoredDeckReaderTest, ASettledFileIsKeptAndServedFromTheStoreUntilItChanges) {
  settle(path());
  StoredDeckReader reader(*store, files);
  const Deck first = reader.read(path(), ReadDetail::TextOnly);
  EXPECT_TRUE(sameDeck(first, readPresentationFile(path(), ReadDetail::TextOnly)));
  store->flush();
  const int readFirst = reads();
  EXPECT_GT(readFirst, 0);

  // The same version of the file: served from the store, the file not read.
  EXPECT_TRUE(sameDeck(reader.read(path(), ReadDetail::TextOnly), first));
  EXPECT_EQ(reads(), readFirst);
  // Another version: read again.
  rewrite(QStringLiteral("gamma"));
  settle(path(), 30);
  const Deck again = reader.read(path(), ReadDetail::TextOnly);
  EXPECT_EQ(again.slides[0].shapes[0].text, "gamma");

  // The candidates of a search: a kept deck the index did not pick is given empty.
  store->flush();
  const QSet<qint64> none;
  EXPECT_TRUE(reader.read(path(), ReadDetail::TextOnly, &none).slides.empty());
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(StoredDeckReaderTest, DeepReadingIsKeptApartAndPlainSearchesGetAPlainDeck) {
  settle(path());
  StoredDeckReader reader(*store, files);
  const Deck plain = reader.read(path(), ReadDetail::TextOnly);
  store->flush();
  const Deck deep = reader.read(path(), ReadDetail::Deep);
  ASSERT_FALSE(deep.slides[0].nested.empty()) << "a plain entry cannot serve a deep search";
  store->flush();
  const int readBoth = reads();
  EXPECT_TRUE(sameDeck(reader.read(path(), ReadDetail::Deep), deep)) << "now kept deep";
  EXPECT_TRUE(sameDeck(reader.read(path(), ReadDetail::TextOnly), plain)) << "served without the inner texts";
  EXPECT_EQ(reads(), readBoth) << "both served from the store";
}

TEST_F(StoredDeckReaderTest, AFileWrittenMomentsAgoIsNotKept) {
  StoredDeckReader reader(*store, systemFiles());
  reader.read(path(), ReadDetail::TextOnly);
  store->flush();
  EXPECT_EQ(store->status().decks, 0);
}

TEST_F(StoredDeckReaderTest, ANewHostFactoryServesTheDecksAnEarlierOneKept) {
  settle(path());
  std::shared_ptr<DeckStore> shared = std::move(store);
  {
    BuiltInHostFactory hosts(nullptr, files, shared);
    auto host = hosts.create();
    host->open(path());
    EXPECT_EQ(host->textRange(1, 1), "alpha");
    hosts.endRun();  // the end of a run writes what it read
  }
  const int readFirst = reads();
  BuiltInHostFactory later(nullptr, files, shared);
  auto host = later.create();
  host->open(path());
  EXPECT_EQ(host->textRange(1, 1), "alpha");
  EXPECT_EQ(reads(), readFirst) << "served from the store, not read";
}

// Shows nothing; keeps the texts of the slide it was asked to show.
class TextsShower : public SlideShower {
 public:
  bool isShowing() const override { return false; }
  void show(const QString&, const Deck& deck, int slide) override {
    texts.clear();
    for (const Shape& s : deck.slides[static_cast<size_t>(slide) - 1].shapes) texts << s.text;
  }
  void close() override {}
  QStringList texts;
};

// A search in a new window is served from the store with only the texts that
// may hold its terms, a search for others with its own, and showing a slide
// always shows all of its texts.
TEST_F(StoredDeckReaderTest, ASearchIsServedTheTextsThatMayHoldItsTermsAndShowingGetsThemAll) {
  W::Description d;
  d.slides.push_back(
      {{W::Item::textBox(QStringLiteral("Alpha one")), W::Item::textBox(QStringLiteral("beta"))}, {}});
  W::save(d, path());
  settle(path());
  std::shared_ptr<DeckStore> shared = std::move(store);
  {
    BuiltInHostFactory hosts(nullptr, files, shared);
    hosts.create()->open(path());
    hosts.endRun();  // the end of a run writes what it read
  }
  TextsShower shower;
  BuiltInHostFactory later(&shower, files, shared);
  later.setSearchTerms({QStringLiteral("ALPHA")});
  auto host = later.create();
  host->open(path());
  EXPECT_EQ(host->textRange(1, 1), QStringLiteral("Alpha one")) << "may hold the term, whatever the case";
  EXPECT_EQ(host->textRange(1, 2), QString()) << "cannot hold it: left out";
  host->selectSlide(1);
  EXPECT_EQ(shower.texts, QStringList({QStringLiteral("Alpha one"), QStringLiteral("beta")}));

  const int readBefore = reads();
  later.setSearchTerms({QStringLiteral("beta")});
  auto next = later.create();
  next->open(path());
  EXPECT_EQ(next->textRange(1, 1), QString()) << "a deck served for the last search is not this one's";
  EXPECT_EQ(next->textRange(1, 2), QStringLiteral("beta"));
  later.setSearchTerms({});
  auto shown = later.create();
  shown->open(path());
  EXPECT_EQ(shown->textRange(1, 1), QStringLiteral("Alpha one")) << "no search: whole";
  EXPECT_EQ(reads(), readBefore) << "served from the store, not read";
}

}  // namespace
