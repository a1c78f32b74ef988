// The team's deck store on a PostgreSQL server of the tests' own: decks are
// found by what they are, wherever they sit; a changed file is read again;
// several programs fill it at once; a role that may only read searches
// without writing; and a server gone or a wrong URL costs time, never rows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "host/DeckFingerprint.h"
#include "host/StoredDecks.h"
#include "readers/PresentationReader.h"
#include "store/PrivatePostgres.h"
#include "store/TeamDeckStore.h"
#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

struct Outcome {
  int exitCode = -1;
  QByteArray out, err;
};

class TeamDeckStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (PrivatePostgres::binaries().isEmpty()) return;
    server = new PrivatePostgres;
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (!server) GTEST_SKIP() << "PostgreSQL's server binaries are not installed (Debian: postgresql-15)";
    if (!server->started()) {
      ASSERT_TRUE(server->start()) << "the private server could not be started again";
    }
    ASSERT_TRUE(server->started()) << "the private PostgreSQL server did not start";
    ASSERT_TRUE(server->psql(QStringLiteral("team"), QStringLiteral("DROP TABLE IF EXISTS deckscour_decks, "
                                                                    "deckscour_meta")));
    ASSERT_TRUE(decks.isValid());
    for (int i = 0; i < deckCount; ++i) {
      W::Description d;
      for (int s = 0; s < 2; ++s)
        d.slides.push_back(
            {{W::Item::textBox(QStringLiteral("Deck %1 slide %2 alpha").arg(i).arg(s)),
              W::Item::textBox(i % 5 == 0 ? QStringLiteral("the Rare needle") : QStringLiteral("beta")),
              W::Item::table({{QStringLiteral("inside %1").arg(i)}})},
             {}});
      writeSettled(d, path(QStringLiteral("one"), i));
    }
  }

  QString path(const QString& folder, int i) const {
    QDir().mkpath(decks.filePath(folder));
    return decks.filePath(QStringLiteral("%1/deck%2.pptx").arg(folder).arg(i, 3, 10, QChar('0')));
  }
  // Written a minute ago: a deck just written is not kept.
  static void writeSettled(const W::Description& d, const QString& file) {
    W::save(d, file);
    settle(file);
  }
  static void settle(const QString& file, long seconds = 60) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
  }
  // A copy at `folder` with the original's times kept.
  void copyKeepingTimes(const QString& folder) {
    for (int i = 0; i < deckCount; ++i) {
      const QString from = path(QStringLiteral("one"), i), to = path(folder, i);
      ASSERT_TRUE(QFile::copy(from, to));
      struct stat st {};
      ::stat(QFile::encodeName(from).constData(), &st);
      const timespec times[2] = {st.st_atim, st.st_mtim};
      ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0);
    }
  }
  std::unique_ptr<DeckStore> open(const QString& url) {
    return TeamDeckStore::open(url, [this](const QString& w) { warnings << w; });
  }

  Outcome find(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), decks.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), decks.filePath(QStringLiteral("cache")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DECKSCOUR_FIND_EXE), arguments);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
  }

  static PrivatePostgres* server;
  static constexpr int deckCount = 12;
  QTemporaryDir decks;
  QStringList warnings;
};

PrivatePostgres* TeamDeckStoreTest::server = nullptr;

// A deck as the reader hands it, with whether the store served it.
struct ServedDeck : Deck {
  bool fromStore = false;
};
ServedDeck readDeck(StoredDeckReader& reader, const QString& path, ReadDetail detail) {
  ServedDeck out;
  static_cast<Deck&>(out) = reader.read(path, detail, nullptr, nullptr, &out.fromStore);
  return out;
}

QByteArray fingerprintOf(const QString& file) {
  const std::optional<FileStamp> stamp = regularFileStamp(file);
  return stamp ? deckFingerprint(file, *stamp, systemFiles()) : QByteArray();
}

TEST_F(TeamDeckStoreTest, AnotherPathToTheSameFilesIsServedAndAChangedFileIsReadAgain) {
  const std::unique_ptr<DeckStore> store = open(server->url());
  ASSERT_TRUE(store) << warnings.join('\n').toStdString();
  ASSERT_TRUE(store->findsByFingerprint());
  StoredDeckReader reader(*store, systemFiles());
  const QString first = path(QStringLiteral("one"), 0);
  const ServedDeck read = readDeck(reader, first, ReadDetail::TextOnly);
  EXPECT_FALSE(read.fromStore);
  EXPECT_TRUE(readDeck(reader, first, ReadDetail::TextOnly).fromStore) << "the same file again";

  copyKeepingTimes(QStringLiteral("two"));
  const ServedDeck served = readDeck(reader, path(QStringLiteral("two"), 0), ReadDetail::TextOnly);
  EXPECT_TRUE(served.fromStore) << "a copy with its times, at another path";
  ASSERT_EQ(served.slides.size(), read.slides.size());
  EXPECT_EQ(served.slides[0].shapes[1].text, QStringLiteral("the Rare needle"));
  EXPECT_FALSE(readDeck(reader, path(QStringLiteral("two"), 4), ReadDetail::Deep).fromStore)
      << "kept from a plain reading: a deep one reads the file";

  // Changed, then given its old time back: the directory's CRCs tell.
  W::Description changed;
  changed.slides.push_back({{W::Item::textBox(QStringLiteral("Deck 0 slide 0 changed"))}, {}});
  const QString copy = path(QStringLiteral("two"), 0);
  struct stat before {};
  ::stat(QFile::encodeName(copy).constData(), &before);
  W::save(changed, copy);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0);
  const ServedDeck again = readDeck(reader, copy, ReadDetail::TextOnly);
  EXPECT_FALSE(again.fromStore);
  ASSERT_EQ(again.slides.size(), 1u);
  EXPECT_EQ(again.slides[0].shapes[0].text, QStringLiteral("Deck 0 slide 0 changed"));

  // The store picks by the folded texts, deck by deck as they are looked up;
  // the stored deck itself gives the rows.
  const std::vector<QByteArray> fingerprints = {
      fingerprintOf(first), fingerprintOf(path(QStringLiteral("one"), 4)), fingerprintOf(copy)};
  // Either way: by the index across the store once its pick is in, or by
  // each deck's text until then.
  for (const bool picked : {false, true}) {
    const auto mayHold = [&](const QString& term) {
      EXPECT_FALSE(store->candidates({term})) << "picked as the decks are looked up";
      if (picked) static_cast<TeamDeckStore&>(*store).finishPicking();
      std::vector<bool> may;
      for (const DeckStore::Found& f : store->idsOf(fingerprints, presentationReaderVersion, false))
        may.push_back(f.id && f.mayHold);
      return may;
    };
    EXPECT_EQ(mayHold(QStringLiteral("RARE needle")), (std::vector<bool>{true, false, false}))
        << "deck 0 holds it; neither deck 4 nor the changed copy (stored once read) does; picked: " << picked;
    EXPECT_EQ(mayHold(QStringLiteral("ne")), (std::vector<bool>{true, true, true}))
        << "under three characters: every deck may hold it; picked: " << picked;
  }

  // A deck another user stores after the index picked is not in its pick,
  // and may hold the term all the same.
  ASSERT_TRUE(store->candidates({QStringLiteral("rare needle")}) == std::nullopt);
  static_cast<TeamDeckStore&>(*store).finishPicking();
  const std::unique_ptr<DeckStore> other = open(server->url());
  ASSERT_TRUE(other);
  const QString later = path(QStringLiteral("one"), 5);
  StoredDeckReader otherReader(*other, systemFiles());
  EXPECT_FALSE(readDeck(otherReader, later, ReadDetail::TextOnly).fromStore);
  const std::vector<DeckStore::Found> found =
      store->idsOf({fingerprintOf(later), fingerprintOf(path(QStringLiteral("one"), 0))},
                   presentationReaderVersion, false);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_TRUE(found[0].id && found[0].mayHold) << "stored after the pick";
  EXPECT_TRUE(found[1].id && found[1].mayHold) << "picked";
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A store that counts what it is asked, each call a round trip to the server.
class CountingStore final : public DeckStore {
 public:
  explicit CountingStore(DeckStore& store) : m_store(store) {}
  int idOfCalls = 0, useBodyCalls = 0, idsOfCalls = 0, useBodiesCalls = 0;
  qsizetype bodiesAsked = 0;

  bool findsByFingerprint() const override { return m_store.findsByFingerprint(); }
  qint64 idOf(const QString& p, const FileStamp& s, int v, bool deep, const QByteArray& f) override {
    ++idOfCalls;
    return m_store.idOf(p, s, v, deep, f);
  }
  bool useBody(const QString& p, qint64 id, const std::function<void(QByteArrayView)>& use) override {
    ++useBodyCalls;
    return m_store.useBody(p, id, use);
  }
  std::vector<Found> idsOf(const std::vector<QByteArray>& f, int v, bool deep) override {
    ++idsOfCalls;
    return m_store.idsOf(f, v, deep);
  }
  void useBodies(const std::vector<qint64>& ids,
                 const std::function<void(qint64, QByteArrayView)>& use) override {
    ++useBodiesCalls;
    bodiesAsked += static_cast<qsizetype>(ids.size());
    m_store.useBodies(ids, use);
  }
  void keep(const QString& p, const FileStamp& s, int v, bool deep, const QByteArray& b, const QByteArray& t,
            const QByteArray& f) override {
    m_store.keep(p, s, v, deep, b, t, f);
  }
  void flush() override { m_store.flush(); }
  std::optional<QSet<qint64>> candidates(const QStringList& terms) override {
    return m_store.candidates(terms);
  }
  Status status() override { return m_store.status(); }
  int forget(const QStringList& paths) override { return m_store.forget(paths); }
  bool writing() const override { return m_store.writing(); }

 private:
  DeckStore& m_store;
};

TEST_F(TeamDeckStoreTest, FilesAnnouncedTogetherAreLookedUpInAFewRoundTripsAndGiveTheDecksOfReading) {
  const std::unique_ptr<DeckStore> team = open(server->url());
  ASSERT_TRUE(team) << warnings.join('\n').toStdString();
  {
    StoredDeckReader filling(*team, systemFiles());
    for (int i = 0; i < deckCount; ++i) filling.read(path(QStringLiteral("one"), i), ReadDetail::TextOnly);
  }
  copyKeepingTimes(QStringLiteral("two"));
  // Deck 1 changed just now (too recently to be stored itself); another file is not there at all.
  W::Description changed;
  changed.slides.push_back({{W::Item::textBox(QStringLiteral("the Rare needle, changed"))}, {}});
  const QString changedPath = path(QStringLiteral("two"), 1);
  W::save(changed, changedPath);
  QStringList paths;
  for (int i = 0; i < deckCount; ++i) paths << path(QStringLiteral("two"), i);
  paths.insert(3, decks.filePath(QStringLiteral("two/missing.pptx")));

  for (const bool withTerm : {false, true}) {
    SCOPED_TRACE(withTerm ? "searching for a term" : "every deck whole");
    CountingStore store(*team);
    if (withTerm) store.candidates({QStringLiteral("rare NEEDLE")});
    StoredDeckReader reader(store, systemFiles());
    ASSERT_GT(reader.filesAhead(), 0) << "a store a round trip away is told of the files ahead";
    ASSERT_LE(paths.size(), StoredDeckReader::batchFiles) << "one batch";
    reader.expect(paths);
    for (const QString& p : paths) {
      SCOPED_TRACE(p.toStdString());
      bool fromStore = false;
      Deck deck;
      try {
        deck = reader.read(p, ReadDetail::TextOnly, nullptr, nullptr, &fromStore);
      } catch (const std::exception&) {
        EXPECT_TRUE(p.endsWith(QLatin1String("missing.pptx"))) << "read as usual, failing as usual";
        continue;
      }
      EXPECT_EQ(fromStore, p != changedPath && !(withTerm && deck.slides.empty()));
      const Deck read = readPresentationFile(p, ReadDetail::TextOnly, systemFiles());
      const bool holdsTerm =
          read.slides[0].shapes.size() > 1 && read.slides[0].shapes[1].text.contains("needle");
      if (withTerm && !holdsTerm && p != changedPath) {
        EXPECT_TRUE(deck.slides.empty()) << "holds none of the terms: not even fetched";
        continue;
      }
      ASSERT_EQ(deck.slides.size(), read.slides.size());
      for (size_t s = 0; s < read.slides.size(); ++s) {
        ASSERT_EQ(deck.slides[s].shapes.size(), read.slides[s].shapes.size());
        for (size_t i = 0; i < read.slides[s].shapes.size(); ++i)
          EXPECT_EQ(deck.slides[s].shapes[i].text, read.slides[s].shapes[i].text);
      }
    }
    EXPECT_EQ(store.idsOfCalls, 1);
    EXPECT_EQ(store.useBodiesCalls, 1);
    EXPECT_EQ(store.idOfCalls, 0) << "the changed deck too was looked up with the others";
    EXPECT_EQ(store.useBodyCalls, 0);
    // Decks 0, 5 and 10 hold "the Rare needle"; deck 1 changed.
    EXPECT_EQ(store.bodiesAsked, withTerm ? 3 : deckCount - 1);
  }
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(TeamDeckStoreTest, TwoProgramsFillingAtOnceEachPrintTheRowsOfReadingTheFiles) {
  const QStringList search{QStringLiteral("alpha"), decks.filePath(QStringLiteral("one"))};
  const Outcome plain = find(search);
  ASSERT_EQ(plain.exitCode, 0);
  QProcess a, b;
  for (QProcess* p : {&a, &b})
    p->start(QStringLiteral(DECKSCOUR_FIND_EXE),
             QStringList{QStringLiteral("--store-url"), server->url()} + search);
  for (QProcess* p : {&a, &b}) {
    ASSERT_TRUE(p->waitForFinished(120000));
    EXPECT_EQ(p->readAllStandardOutput(), plain.out);
    EXPECT_EQ(p->readAllStandardError(), QByteArray());
    EXPECT_EQ(p->exitCode(), 0);
  }
  copyKeepingTimes(QStringLiteral("two"));
  const QStringList second{QStringLiteral("--store-url"), server->url(), QStringLiteral("needle"),
                           decks.filePath(QStringLiteral("two"))};
  const Outcome served = find(second);
  EXPECT_EQ(served.out, find({QStringLiteral("needle"), decks.filePath(QStringLiteral("two"))}).out);
  EXPECT_EQ(served.err, QByteArray());
  const std::unique_ptr<DeckStore> store = open(server->url());
  ASSERT_TRUE(store);
  EXPECT_EQ(store->status().decks, deckCount) << "each deck stored once";
}

TEST_F(TeamDeckStoreTest, ARoleThatMayOnlyReadSearchesWithoutWritingAndCannotMakeTheTables) {
  ASSERT_TRUE(
      server->psql(QStringLiteral("team"),
                   QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname='reader') "
                                  "THEN CREATE ROLE reader LOGIN; END IF; END$$; "
                                  "REVOKE CREATE ON SCHEMA public FROM PUBLIC")));
  EXPECT_FALSE(open(server->url(QStringLiteral("reader"))));
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("may not make them"))) << warnings[0].toStdString();
  warnings.clear();

  {
    const std::unique_ptr<DeckStore> owner = open(server->url());
    ASSERT_TRUE(owner);
    StoredDeckReader(*owner, systemFiles()).read(path(QStringLiteral("one"), 0), ReadDetail::TextOnly);
  }
  ASSERT_TRUE(server->psql(QStringLiteral("team"),
                           QStringLiteral("GRANT SELECT ON deckscour_decks, deckscour_meta TO reader")));
  const std::unique_ptr<DeckStore> store = open(server->url(QStringLiteral("reader")));
  ASSERT_TRUE(store) << warnings.join('\n').toStdString();
  EXPECT_FALSE(store->writing());
  StoredDeckReader reader(*store, systemFiles());
  EXPECT_TRUE(readDeck(reader, path(QStringLiteral("one"), 0), ReadDetail::TextOnly).fromStore);
  EXPECT_FALSE(readDeck(reader, path(QStringLiteral("one"), 1), ReadDetail::TextOnly).fromStore);
  EXPECT_EQ(store->status().decks, 1) << "nothing written";
  EXPECT_TRUE(warnings.isEmpty()) << "reading only is how this role is meant to work";
}

TEST_F(TeamDeckStoreTest, AServerStoppedMidSearchCostsTimeNeverRows) {
  const std::unique_ptr<DeckStore> store = open(server->url());
  ASSERT_TRUE(store);
  StoredDeckReader reader(*store, systemFiles());
  const ServedDeck first = readDeck(reader, path(QStringLiteral("one"), 0), ReadDetail::TextOnly);
  server->stop();
  for (int i = 0; i < 3; ++i) {
    const ServedDeck deck = readDeck(reader, path(QStringLiteral("one"), i), ReadDetail::TextOnly);
    EXPECT_FALSE(deck.fromStore);
    ASSERT_EQ(deck.slides.size(), 2u);
    EXPECT_EQ(deck.slides[1].shapes[0].text, QStringLiteral("Deck %1 slide 1 alpha").arg(i));
  }
  EXPECT_FALSE(store->candidates({QStringLiteral("alpha")}));
  ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
  EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("The team deck store postgresql://owner@/team")));

  // The command line with the server down: the rows of reading, one warning, the same status.
  const QStringList search{QStringLiteral("needle"), decks.filePath(QStringLiteral("one"))};
  const Outcome plain = find(search);
  const Outcome down = find(QStringList{QStringLiteral("--store-url"), server->url()} + search);
  EXPECT_EQ(down.out, plain.out);
  EXPECT_EQ(down.exitCode, plain.exitCode);
  EXPECT_EQ(down.err.count('\n'), 1) << down.err.toStdString();
  EXPECT_TRUE(down.err.startsWith("deckscour-find: warning: The team deck store")) << down.err.toStdString();
}

TEST_F(TeamDeckStoreTest, AWrongUrlWarnsOnceWithoutItsPasswordAndTheRowsAreTheSame) {
  const QStringList search{QStringLiteral("--count"), QStringLiteral("alpha"),
                           decks.filePath(QStringLiteral("one"))};
  const Outcome plain = find(search);
  const struct {
    const char* url;
    const char* what;
  } cases[] = {
      {"postgresql://someone:s3cretWord@127.0.0.1:1/team?connect_timeout=2", "nothing listens there"},
      {"postgresql://someone:s3cretWord@/nodatabase?host=/nonexistent-folder", "no such socket"},
      {"postgresql://someone:s3cretWord@/team?host=%1&port=%2&sslmode=bogus", "a wrong parameter"},
      {"not a url at all s3cretWord", "not a URL"},
  };
  for (const auto& c : cases) {
    QString url = QString::fromLatin1(c.url);
    if (url.contains(QLatin1String("%1"))) url = url.arg(server->socketDir()).arg(server->port);
    const Outcome stored = find(QStringList{QStringLiteral("--store-url"), url} + search);
    EXPECT_EQ(stored.out, plain.out) << c.what;
    EXPECT_EQ(stored.exitCode, plain.exitCode) << c.what;
    EXPECT_EQ(stored.err.count('\n'), 1) << c.what << ": " << stored.err.toStdString();
    EXPECT_FALSE(stored.err.contains("s3cretWord")) << c.what << ": " << stored.err.toStdString();
  }
  EXPECT_EQ(TeamDeckStore::withoutPassword(
                QStringLiteral("postgresql://ann:pw@db.example:5433/team?sslmode=require")),
            QStringLiteral("postgresql://ann@db.example:5433/team?sslmode=require"));
  EXPECT_EQ(
      TeamDeckStore::withoutPassword(QStringLiteral("postgresql://db/team?password=pw&sslmode=verify-full")),
      QStringLiteral("postgresql://db/team?sslmode=verify-full"));
}

}  // namespace
