// deckscour-find --store end to end: the same bytes as without the store, on
// the first search (filling it), the next ones (served from it), and after
// whatever happened to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "writer/PresentationWriter.h"

namespace {

using W = PresentationWriter;

// Output stays in raw bytes, so two outcomes compare exactly, with no text decoding that could
// hide a difference.
struct Outcome {
  int exitCode = -1;
  QByteArray out, err;
};

// Each test gets a fixture of its own, with fresh decks and a fresh cache folder, so no test
// starts from a store that another one filled.
class FindStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(decks.isValid());
    ASSERT_TRUE(cache.isValid());
    // Every deck has "alpha" on each of its three slides. The needle is in decks 0, 7, 14 and so
    // on up to 56, nine of the 60, so the rare term has to pass over the other 51.
    for (int i = 0; i < deckCount; ++i) {
      W::Description d;
      for (int s = 0; s < 3; ++s)
        d.slides.push_back(
            {{W::Item::textBox(QStringLiteral("Deck %1 slide %2 alpha").arg(i).arg(s)),
              W::Item::textBox(i % 7 == 0 ? QStringLiteral("the Rare needle") : QStringLiteral("beta")),
              W::Item::table({{QStringLiteral("inside %1").arg(i)}})},
             {}});
      writeSettled(d, folder(QStringLiteral("deck%1.pptx").arg(i, 3, 10, QChar('0'))));
    }
  }
  QString folder(const QString& name = QString()) const { return decks.filePath(name); }
  QString storeFile() const { return cache.filePath(QStringLiteral("Quillmark/Deckscour/decks.sqlite")); }

  // Written a minute ago: a deck just written is not kept, as its time stamp may not show its next change.
  static void writeSettled(const W::Description& d, const QString& path) {
    W::save(d, path);
    // Access and modification time both move back 60 seconds. This has to follow the save, which
    // sets the modification time to now.
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
  }

  // The caller owns the process and has to wait for it. Cache and settings folders both point into
  // the temporary `cache`, which keeps the user's own store out of the tests and puts the new one
  // where `storeFile()` looks.
  QProcess* start(const QStringList& arguments) {
    auto* process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), cache.path());
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(DECKSCOUR_FIND_EXE), arguments);
    return process;
  }
  Outcome run(const QStringList& arguments) {
    std::unique_ptr<QProcess> process(start(arguments));
    EXPECT_TRUE(process->waitForFinished(120000));
    return {process->exitCode(), process->readAllStandardOutput(), process->readAllStandardError()};
  }
  // The same bytes with the store as without it.
  void expectSameAsWithout(const QStringList& arguments, const char* what) {
    const Outcome plain = run(arguments);
    const Outcome stored = run(QStringList{QStringLiteral("--store")} + arguments);
    EXPECT_EQ(stored.out, plain.out) << what;
    EXPECT_EQ(stored.exitCode, plain.exitCode) << what;
    // Standard error counts too: a store that makes the search print a warning fails here even
    // when the rows are right.
    EXPECT_EQ(stored.err, plain.err) << what;
  }
  // "rare NEEDLE" differs in letter case from the text in the decks, while "Rare" with
  // --match-case has it exactly. "inside 1" occurs in the table text of decks 1 and 10 to 19.
  void expectEverySearchAsWithout() {
    expectSameAsWithout({QStringLiteral("alpha"), folder()}, "common term");
    expectSameAsWithout({QStringLiteral("rare NEEDLE"), folder()}, "rare term");
    expectSameAsWithout({QStringLiteral("e"), folder()}, "short term");
    expectSameAsWithout({QStringLiteral("--count"), QStringLiteral("needle"), folder()}, "count");
    expectSameAsWithout(
        {QStringLiteral("--json"), QStringLiteral("--match-case"), QStringLiteral("Rare"), folder()}, "json");
    expectSameAsWithout(
        {QStringLiteral("--deep"), QStringLiteral("--json"), QStringLiteral("inside 1"), folder()}, "deep");
    expectSameAsWithout({QStringLiteral("--dump"), folder()}, "dump");
  }

  // The tests below expect the literal counts 60 and 59, which have to change together with this
  // number.
  static constexpr int deckCount = 60;
  QTemporaryDir decks, cache;
};

TEST_F(FindStore, FirstAndLaterSearchesPrintWhatASearchWithoutTheStorePrints) {
  expectEverySearchAsWithout();  // fills the store
  const Outcome status = run({QStringLiteral("--store-status")});
  EXPECT_EQ(status.exitCode, 0);
  EXPECT_TRUE(status.out.contains("decks: 60\n")) << status.out.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(storeFile()).constData(), &st), 0);
  // The mask drops the file type bits; what is left must give group and others no permission at
  // all.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  expectEverySearchAsWithout();  // served from it

  // A deck rewritten with other text is read again.
  W::Description d;
  // Deck 3 held "beta" before, so "new needle" turns up only if the store gives way to the changed
  // file.
  d.slides.push_back({{W::Item::textBox(QStringLiteral("a new needle and alpha"))}, {}});
  writeSettled(d, folder(QStringLiteral("deck003.pptx")));
  expectEverySearchAsWithout();
  EXPECT_TRUE(
      run({QStringLiteral("--store"), QStringLiteral("new needle"), folder()}).out.contains("deck003"));
}

TEST_F(FindStore, AStoreKilledWhileFillingOrOverwrittenWithGarbageStillGivesEveryRow) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::unique_ptr<QProcess> filling(start({QStringLiteral("--store"), QStringLiteral("--jobs"),
                                             QStringLiteral("1"), QStringLiteral("alpha"), folder()}));
    ASSERT_TRUE(filling->waitForStarted());
    // The kill comes after 40, 100 and 160 ms, to hit different moments. A search that is already
    // over by then does no harm, as the checks hold either way. The store is kept between rounds,
    // so each round starts from what the last one left.
    QThread::msleep(40 + 60 * attempt);
    filling->kill();
    filling->waitForFinished();
    expectEverySearchAsWithout();
  }
  // Opening for writing only empties the file first, so nothing of the database remains in it.
  QFile garbage(storeFile());
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  for (int i = 0; i < 1000; ++i) garbage.write("not a database at all, just bytes ");
  garbage.close();
  const Outcome stored = run({QStringLiteral("--store"), QStringLiteral("alpha"), folder()});
  EXPECT_EQ(stored.out, run({QStringLiteral("alpha"), folder()}).out);
  EXPECT_TRUE(stored.err.startsWith("deckscour-find: warning: The deck store")) << stored.err.toStdString();
  EXPECT_EQ(stored.err.count('\n'), 1) << "one warning";
  // As standard error must match again here, the warning may not come back: the search that met
  // the garbage has to leave a state in which later ones run quietly.
  expectEverySearchAsWithout();
}

TEST_F(FindStore, SeveralSearchesAtOnceShareTheStore) {
  const QStringList arguments{QStringLiteral("--store"), QStringLiteral("alpha"), folder()};
  std::vector<std::unique_ptr<QProcess>> running;
  // All three start before any is waited for, and none finds a store ready, so they fill it side
  // by side.
  for (int i = 0; i < 3; ++i) running.emplace_back(start(arguments));
  const QByteArray plain = run({QStringLiteral("alpha"), folder()}).out;
  for (auto& process : running) {
    ASSERT_TRUE(process->waitForFinished(120000));
    EXPECT_EQ(process->readAllStandardOutput(), plain);
    EXPECT_EQ(process->exitCode(), 0);
  }
  expectEverySearchAsWithout();
}

TEST_F(FindStore, ForgetDropsDecksFromTheStore) {
  run({QStringLiteral("--store"), QStringLiteral("alpha"), folder()});
  // Naming one file drops one deck and leaves 59; naming the folder then drops the rest. With no
  // path at all, --forget is refused with exit code 2.
  const Outcome forgot = run({QStringLiteral("--forget"), folder(QStringLiteral("deck000.pptx"))});
  EXPECT_EQ(forgot.exitCode, 0);
  EXPECT_EQ(forgot.out, "1 decks forgotten\n");
  EXPECT_TRUE(run({QStringLiteral("--store-status")}).out.contains("decks: 59\n"));
  EXPECT_EQ(run({QStringLiteral("--forget"), folder()}).out, "59 decks forgotten\n");
  EXPECT_EQ(run({QStringLiteral("--forget")}).exitCode, 2);
}

}  // namespace
