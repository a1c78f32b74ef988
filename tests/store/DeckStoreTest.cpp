// The deck store: what it keeps comes back only for the same version of the
// file; its index never hides a deck a term occurs in; whatever is wrong with
// its file costs time, never a row.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "base/TextFind.h"
#include "store/DeckStore.h"

namespace {

class DeckStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QStringList warnings;
  QString file() const { return dir.filePath(QStringLiteral("cache/store/decks.sqlite")); }
  std::unique_ptr<DeckStore> open(qint64 maxBytes = qint64(64) << 20) {
    return DeckStore::open(
        file(), maxBytes, [this](const QString& w) { warnings << w; }, indexTextOf);
  }
  static FileStamp stamp(qint64 n) { return FileStamp{1000 + n, 5000000000 + n, 6000000000 + n, 77 + n, 9}; }
  static QByteArray body(const QString& s) { return s.toUtf8(); }
  // The tests' bodies are texts; one that starts so cannot be read.
  static std::optional<QByteArray> indexTextOf(const QByteArray& body) {
    if (body.startsWith("unreadable")) return std::nullopt;
    return body;
  }
};

TEST_F(DeckStoreTest, KeptDecksComeBackForTheSameVersionOfTheFileOnly) {
  {
    auto store = open();
    ASSERT_TRUE(store);
    store->keep("/d/a.pptx", stamp(1), 1, false, body("plain a"), "Alpha");
    store->keep("/d/b.pptx", stamp(2), 1, true, body("deep b"), "Beta");
  }  // written when the store closes
  auto store = open();
  ASSERT_TRUE(store);
  const qint64 a = store->idOf("/d/a.pptx", stamp(1), 1, false);
  ASSERT_NE(a, 0);
  EXPECT_EQ(store->bodyOf("/d/a.pptx", a), body("plain a"));
  EXPECT_FALSE(store->bodyOf("/d/b.pptx", a)) << "another file's entry";
  FileStamp other = stamp(1);
  other.size += 1;
  EXPECT_EQ(store->idOf("/d/a.pptx", other, 1, false), 0) << "another size";
  other = stamp(1);
  other.modified += 1;
  EXPECT_EQ(store->idOf("/d/a.pptx", other, 1, false), 0) << "another time, to the nanosecond";
  other = stamp(1);
  other.changed += 1;
  EXPECT_EQ(store->idOf("/d/a.pptx", other, 1, false), 0) << "another status change";
  other = stamp(1);
  other.inode += 1;
  EXPECT_EQ(store->idOf("/d/a.pptx", other, 1, false), 0) << "another inode";
  other = stamp(1);
  other.device += 1;
  EXPECT_EQ(store->idOf("/d/a.pptx", other, 1, false), 0) << "another file system";
  EXPECT_EQ(store->idOf("/d/a.pptx", stamp(1), 2, false), 0) << "another reader version";
  EXPECT_EQ(store->idOf("/d/a.pptx", stamp(1), 1, true), 0) << "read without the texts inside shapes";
  EXPECT_NE(store->idOf("/d/b.pptx", stamp(2), 1, false), 0) << "a deep entry serves a plain search";
  EXPECT_EQ(store->idOf("/d/c.pptx", stamp(1), 1, false), 0);

  // Keeping a path again replaces its entry.
  store->keep("/d/a.pptx", stamp(3), 1, false, body("plain a2"), "Gamma");
  store->flush();
  EXPECT_EQ(store->idOf("/d/a.pptx", stamp(1), 1, false), 0);
  EXPECT_EQ(store->bodyOf("/d/a.pptx", store->idOf("/d/a.pptx", stamp(3), 1, false)), body("plain a2"));
  EXPECT_FALSE(store->candidates({"alpha"})->contains(store->idOf("/d/a.pptx", stamp(3), 1, false)));
  EXPECT_EQ(store->status().decks, 2);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Where find finds a term regardless of case, the index finds the deck: the
// text and the term are folded alike, letters outside ASCII included.
TEST_F(DeckStoreTest, TheIndexPicksEveryDeckATermOccursIn) {
  const QStringList texts = {
      QStringLiteral("Training path, day one"),
      QStringLiteral("ΣΊΣΥΦΟΣ and the Kelvin sign \u212A at 20 \u212A"),
      QStringLiteral("Stra\u00DFe \u017Fs \U0001D400\U0001D401 emoji 😀 in\rlines\x0Bhere"),
      QStringLiteral("quotes \"inside\" and AND OR NOT * ^ ( ) : words"),
      QStringLiteral("ÄPFEL \u0130stanbul \u0049\u0307 dotted"),
      // What an earlier deck held counts afresh in each deck.
      QStringLiteral("the training path again, day two, ΣΊΣΥΦΟΣ")};
  const QStringList terms = {QStringLiteral("training PATH"),
                             QStringLiteral("σίσυφος"),
                             QStringLiteral("20 k"),
                             QStringLiteral("e \u017FS"),
                             QStringLiteral("\U0001D400\U0001D401 e"),
                             QStringLiteral("s \"inside\" a"),
                             QStringLiteral("AND OR"),
                             QStringLiteral("* ^ ("),
                             QStringLiteral("äpfel"),
                             QStringLiteral("n\rlines\x0Bh"),
                             QStringLiteral("i\u0307 d"),
                             QStringLiteral("nowhere at all")};
  auto store = open();
  ASSERT_TRUE(store);
  for (int i = 0; i < texts.size(); ++i)
    store->keep(QStringLiteral("/d/%1.pptx").arg(i), stamp(i), 1, false, body(texts[i]), body(texts[i]));
  store->flush();
  for (const QString& term : terms) {
    const std::optional<QSet<qint64>> picked = store->candidates({term});
    if (!picked) continue;  // no trigram the index keeps: any deck may hold it
    for (int i = 0; i < texts.size(); ++i) {
      if (!findInText(texts[i], term, false, 0)) continue;
      const qint64 id = store->idOf(QStringLiteral("/d/%1.pptx").arg(i), stamp(i), 1, false);
      EXPECT_TRUE(picked->contains(id)) << term.toStdString() << " in " << texts[i].toStdString();
    }
  }
  EXPECT_EQ(store->candidates({"nowhere at all"}), QSet<qint64>());
  EXPECT_FALSE(store->candidates({QStringLiteral("ab")}))
      << "too short for the index: every deck may hold it";
  // Trigrams holding white space are not indexed: a term's others pick its
  // decks, and a term with none of them picks none out.
  EXPECT_EQ(store->candidates({QStringLiteral("TRAINING\tpath")}), store->candidates({"training"}));
  EXPECT_FALSE(store->candidates({QStringLiteral("20 k")}));
  EXPECT_FALSE(store->candidates({QStringLiteral("a\rb\nc")}));
  EXPECT_FALSE(store->candidates({QStringLiteral("alpha"), QStringLiteral("😀")}));
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Random texts from letters whose folding differs in kind, and texts all in
// ASCII with every kind of white space (indexed another way): whatever find
// finds, the index picks.
TEST_F(DeckStoreTest, TheIndexFoldsAsFindFolds) {
  const QStringList alphabets = {
      QStringLiteral("aAbBsSkK \u212A\u017F\u00DF\u03A3\u03C3\u03C2\u0130i\u0131I\u00C4\u00E4"),
      QStringLiteral("aAbBzZ09 \t\r\n\v\f.\"'@[`{~\x7F")};
  QRandomGenerator random(7);
  auto store = open();
  ASSERT_TRUE(store);
  for (int a = 0; a < alphabets.size(); ++a) {
    const QString& letters = alphabets[a];
    auto text = [&](int n) {
      QString s;
      for (int i = 0; i < n; ++i) s += letters[random.bounded(int(letters.size()))];
      return s;
    };
    QStringList texts;
    for (int i = 0; i < 300; ++i) {
      texts << text(12);
      store->keep(QStringLiteral("/d%1/%2.pptx").arg(a).arg(i), stamp(i), 1, false, body(texts[i]),
                  body(texts[i]));
    }
    store->flush();
    for (int round = 0; round < 300; ++round) {
      const QString term = text(3);
      const std::optional<QSet<qint64>> picked = store->candidates({term});
      if (!picked) {
        EXPECT_TRUE(std::any_of(term.begin(), term.end(), [](QChar c) { return c.isSpace(); }))
            << term.toStdString();
        continue;
      }
      for (int i = 0; i < texts.size(); ++i) {
        if (!findInText(texts[i], term, false, 0)) continue;
        const qint64 id = store->idOf(QStringLiteral("/d%1/%2.pptx").arg(a).arg(i), stamp(i), 1, false);
        EXPECT_TRUE(picked->contains(id)) << texts[i].toStdString() << " / " << term.toStdString();
      }
    }
  }
}

TEST_F(DeckStoreTest, AFileThatIsNoStoreOfOursIsMovedAsideAndANewOneMade) {
  const auto foreignDatabase = [&] {
    sqlite3* db = nullptr;
    sqlite3_open(file().toUtf8().constData(), &db);
    sqlite3_exec(db, "CREATE TABLE other(x); INSERT INTO other VALUES(1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  const auto newerStore = [&] {
    { open()->keep("/d/a.pptx", stamp(1), 1, false, body("a"), "a"); }
    sqlite3* db = nullptr;
    sqlite3_open(file().toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  const auto garbage = [&] {
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 5000; ++i) f.write("garbage!");
  };
  for (const std::function<void()>& spoil :
       {std::function<void()>(garbage), std::function<void()>(foreignDatabase),
        std::function<void()>(newerStore)}) {
    QDir(QFileInfo(file()).path()).removeRecursively();
    QDir().mkpath(QFileInfo(file()).path());
    spoil();
    warnings.clear();
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("moved to")) << warnings[0].toStdString();
    EXPECT_EQ(store->idOf("/d/a.pptx", stamp(1), 1, false), 0);
    store->keep("/d/a.pptx", stamp(1), 1, false, body("a"), "a");
    store->flush();
    EXPECT_NE(store->idOf("/d/a.pptx", stamp(1), 1, false), 0) << "the new store works";
    EXPECT_EQ(QDir(QFileInfo(file()).path()).entryList({"decks.sqlite.unusable-*"}).size(), 1);
  }
}

// Another process replaces an entry after this one looked the file up: the
// entry is no longer that version of the file, and serves nothing.
TEST_F(DeckStoreTest, AnEntryReplacedByAnotherProcessMeanwhileIsAMiss) {
  auto store = open();
  store->keep("/d/a.pptx", stamp(1), 1, false, body("first"), "first");
  store->flush();
  const qint64 id = store->idOf("/d/a.pptx", stamp(1), 1, false);
  ASSERT_NE(id, 0);
  {
    auto other = open();
    other->keep("/d/a.pptx", stamp(2), 1, false, body("second"), "second");
  }
  EXPECT_FALSE(store->bodyOf("/d/a.pptx", id));
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Decks are written in full batches, but one that waits for others is
// written all the same once it has waited a while, and never lost.
TEST_F(DeckStoreTest, AFewDecksKeptAreWrittenAfterAWhileWithoutAFlush) {
  auto store = open();
  store->keep("/d/a.pptx", stamp(1), 1, false, body("alone"), "alone");
  qint64 found = 0;
  for (int tries = 0; tries < 100 && !found; ++tries) {
    QThread::msleep(100);
    found = open()->idOf("/d/a.pptx", stamp(1), 1, false);
  }
  EXPECT_NE(found, 0) << "still waiting for a full batch";
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A deck kept anew leaves its old index entries behind; once they outnumber
// the decks, the index is made anew from the bodies, and a body that cannot
// be read then is dropped with its deck.
TEST_F(DeckStoreTest, StaleIndexEntriesAreClearedOnceTheyOutnumberTheDecks) {
  const int decks = 600;
  auto path = [](int i) { return QStringLiteral("/d/%1.pptx").arg(i); };
  auto store = open();
  ASSERT_TRUE(store);
  auto keepAll = [&](const QString& word, int version) {
    for (int i = 0; i < decks; ++i)
      store->keep(path(i), stamp(version * decks + i), 1, false, body(word), body(word));
    store->flush();
  };
  auto stale = [&] {
    sqlite3* db = nullptr;
    sqlite3_open(file().toUtf8().constData(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM store_counts WHERE name='stale_index_entries'", -1, &s,
                       nullptr);
    const qint64 n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
  };
  store->keep("/d/odd.pptx", stamp(0), 1, false, body("unreadable"), "unreadable");
  keepAll("alpha", 0);
  keepAll("beta", 1);
  EXPECT_EQ(stale(), decks);
  EXPECT_EQ(store->candidates({"alpha"})->size(), decks) << "stale, and naming no deck";
  EXPECT_EQ(store->idOf(path(0), stamp(0), 1, false), 0);
  keepAll("gamma", 2);  // made anew once the stale entries pass the bound, and outnumber the decks
  EXPECT_LT(stale(), decks);
  EXPECT_EQ(store->candidates({"alpha"}), QSet<qint64>());
  QSet<qint64> live;
  for (int i = 0; i < decks; ++i)
    if (const qint64 id = store->idOf(path(i), stamp(2 * decks + i), 1, false)) live << id;
  EXPECT_EQ(live.size(), decks);
  EXPECT_EQ(store->idOf("/d/odd.pptx", stamp(0), 1, false), 0) << "the unreadable body went with its deck";
  EXPECT_EQ(store->candidates({"gamma"}), live);
  EXPECT_FALSE(store->candidates({"beta"})->intersects(live));
  EXPECT_EQ(store->status().decks, decks);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(DeckStoreTest, ADamagedBodyIsAMissNeverAWrongDeck) {
  {
    auto store = open();
    store->keep("/d/a.pptx", stamp(1), 1, false, body("the text as read"), "x");
  }
  sqlite3* db = nullptr;
  sqlite3_open(file().toUtf8().constData(), &db);
  sqlite3_exec(db, "UPDATE bodies SET body=CAST('the text as reaD' AS BLOB)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  auto store = open();
  const qint64 id = store->idOf("/d/a.pptx", stamp(1), 1, false);
  EXPECT_FALSE(store->bodyOf("/d/a.pptx", id));
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains("damaged")) << warnings[0].toStdString();
  EXPECT_EQ(store->idOf("/d/a.pptx", stamp(1), 1, false), 0) << "nothing more is served from it";
}

TEST_F(DeckStoreTest, ABusyStoreIsWaitedForBrieflyThenTheSearchGoesOnWithoutStoring) {
  auto store = open();
  ASSERT_TRUE(store);
  sqlite3* other = nullptr;
  sqlite3_open(file().toUtf8().constData(), &other);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->keep("/d/a.pptx", stamp(1), 1, false, body("a"), "a");
  store->flush();
  EXPECT_FALSE(store->writing());
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains("without storing")) << warnings[0].toStdString();
  store->keep("/d/b.pptx", stamp(2), 1, false, body("b"), "b");
  store->flush();
  EXPECT_EQ(warnings.size(), 1) << "said once";
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store->idOf("/d/a.pptx", stamp(1), 1, false), 0);
}

TEST_F(DeckStoreTest, ABoundedStoreDropsTheLeastRecentlyUsedDecks) {
  const qint64 bound = qint64(2) << 20;
  auto store = open(bound);
  QRandomGenerator random(3);
  for (int i = 0; i < 200; ++i) {
    QByteArray b(32 * 1024, Qt::Uninitialized);
    for (char& c : b) c = char('a' + random.bounded(26));
    store->keep(QStringLiteral("/d/%1.pptx").arg(i), stamp(i), 1, false, b, b.left(2000));
  }
  store->flush();
  const DeckStore::Status s = store->status();
  EXPECT_LE(s.bytes, bound);
  EXPECT_GT(s.decks, 5);
  EXPECT_LT(s.decks, 200);
  EXPECT_NE(store->idOf("/d/199.pptx", stamp(199), 1, false), 0) << "the last kept stays";
  EXPECT_EQ(store->idOf("/d/0.pptx", stamp(0), 1, false), 0) << "the first kept went first";
}

TEST_F(DeckStoreTest, ForgetDropsFilesAndEverythingBelowAFolderTakingPathsAsText) {
  auto store = open();
  for (const char* p : {"/a/x.pptx", "/a/sub/y.pptx", "/a_b/z.pptx", "/ab/w.pptx", "/a%/v.pptx", "/c.pptx"})
    store->keep(QString::fromLatin1(p), stamp(1), 1, false, body(p), "t");
  EXPECT_EQ(store->forget({"/a/", "/c.pptx", "/nothing"}), 3);
  for (const char* p : {"/a_b/z.pptx", "/ab/w.pptx", "/a%/v.pptx"})
    EXPECT_NE(store->idOf(QString::fromLatin1(p), stamp(1), 1, false), 0) << p;
  EXPECT_EQ(store->idOf("/a/sub/y.pptx", stamp(1), 1, false), 0);
  EXPECT_EQ(store->forget({"/a%"}), 1);
  EXPECT_EQ(store->status().decks, 2);
}

TEST_F(DeckStoreTest, AReadOnlyStoreServesWhatItHoldsAndWritesNothing) {
  { open()->keep("/d/a.pptx", stamp(1), 1, false, body("a"), "a"); }
  const QString folder = QFileInfo(file()).path();
  const auto readable = QFile::ReadOwner | QFile::ReadUser;
  QFile::setPermissions(file(), readable);
  QFile::setPermissions(folder, readable | QFile::ExeOwner | QFile::ExeUser);
  struct Restore {
    QString folder;
    ~Restore() { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
  } restore{folder};
  if (QFile probe(file()); probe.open(QIODevice::ReadWrite))
    GTEST_SKIP() << "file permissions do not bind here (the superuser)";
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_NE(store->idOf("/d/a.pptx", stamp(1), 1, false), 0);
  EXPECT_FALSE(store->writing());
  EXPECT_EQ(warnings.size(), 1);
}

}  // namespace
