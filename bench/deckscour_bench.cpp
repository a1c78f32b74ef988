// The speed benchmark, in one run:
//
// - a generated corpus: the raw inflate-and-scan floor, the command line
//   with one and two threads (ignore case and match case), the reader in this
//   process with each of its speed-ups switched off in turn, and a warm repeat
//   search in the built-in host; every row count checked against the corpus
//   manifest;
// - real decks (every file of --real-dir, default ../shared/corpus/dev from
//   the working folder, copied to make about --real-files files): the floor,
//   the command line and the reader's switches again, on the mix of producers
//   the speed-ups must earn their place on;
// - deckscour-window-bench: the window against the command line on a corpus
//   of --window-decks decks.
//
//   build/bin/deckscour-bench [--decks N] [--slides S] [--boxes T] [--seed X] [--dir DIR] [--find PATH]
//                             [--real-dir DIR] [--real-files N] [--real-term T]
//                             [--window-decks N] [--runs N]
//
// --decks 0, --real-files 0 and --window-decks 0 each leave their part out.
// Exit status 1 when a row count or the output of two threads or two reader
// setups differ; the speed targets are reported, not enforced (timings depend
// on the machine).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>

#include "BenchCorpus.h"
#include "BenchProcess.h"
#include "RawBaseline.h"
#include "ReaderSwitches.h"
#include "RealDecks.h"
#include "WarmSearch.h"

namespace {
template <typename F>
double bestOf(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    f();
    best = std::min(best, t.nsecsElapsed() / 1e9);
  }
  return best;
}

// The corpus in `dir` as the benchmark defines it, generated when missing or different.
BenchManifest corpusIn(const QString& dir, const BenchCorpusLayout& layout) {
  BenchManifest m;
  if (readBenchManifest(dir, m) && m.layout.decks == layout.decks && m.layout.slides == layout.slides &&
      m.layout.boxes == layout.boxes && m.layout.seed == layout.seed)
    return m;
  std::printf("generating %d decks x %d slides x %d boxes in %s ...\n", layout.decks, layout.slides,
              layout.boxes, qPrintable(dir));
  std::fflush(stdout);
  return writeBenchCorpus(layout, dir);
}

const char* verdict(bool met) {
  return met ? "ok" : "MISSED";
}

void printRowHeader() {
  std::printf("\n%-34s %10s %10s %12s %8s %9s %8s\n", "run", "seconds", "decks/s", "slide MB/s", "x floor",
              "peak MiB", "cpu s");
}

// The floor over one corpus, printed as the first row of its table.
struct Floor {
  double seconds = 0;
  double cpuSeconds = 1e300;
  RawBaselineResult raw;
  double rate(qsizetype files) const { return files / seconds; }
};

Floor measureFloor(const QStringList& files, const QString& needle, int runs) {
  Floor f;
  f.seconds = bestOf(runs, [&] {
    const double cpu = processCpuSeconds();
    f.raw = rawInflateAndScan(files, needle.toUtf8());
    f.cpuSeconds = std::min(f.cpuSeconds, processCpuSeconds() - cpu);
  });
  printRowHeader();
  std::printf("%-34s %10.3f %10.0f %12.1f %8.2f %9s %8.3f\n", "floor (inflate + byte scan)", f.seconds,
              f.rate(files.size()), f.raw.slideXmlBytes / 1e6 / f.seconds, 1.0, "-", f.cpuSeconds);
  return f;
}

// deckscour-find over `dir` with one option set.
ProcessRun runFind(const QString& find, const QString& dir, const QString& needle, int jobs, bool matchCase,
                   int runs) {
  QStringList args{find, QStringLiteral("--jobs"), QString::number(jobs)};
  if (matchCase) args << QStringLiteral("--match-case");
  args << needle << dir;
  return bestRun(args, runs);
}

void printFindRow(const ProcessRun& best, int jobs, bool matchCase, qsizetype files, const Floor& floor,
                  const QString& wrong) {
  const QString label =
      QStringLiteral("deckscour-find -j%1 %2").arg(jobs).arg(matchCase ? "match case" : "ignore case");
  std::printf("%-34s %10.3f %10.0f %12.1f %8.2f %9.1f %8.3f%s\n", qPrintable(label), best.seconds,
              files / best.seconds, floor.raw.slideXmlBytes / 1e6 / best.seconds,
              (files / best.seconds) / floor.rate(files), best.peakKiB / 1024.0, best.cpuSeconds,
              qPrintable(wrong));
}

// What each speed-up of the reader saves on one corpus, one thread in this process.
struct Switches {
  ReaderRun everything, withoutMemory, fullOnly;
  bool same = true;  // every setup found the same rows and failures
  // The share of the one-thread time a piece saves: 1 - time with it / time without it.
  double leanPassSaves() const { return 1 - withoutMemory.seconds / fullOnly.seconds; }
  double memorySaves() const { return 1 - everything.seconds / withoutMemory.seconds; }
};

Switches measureSwitches(const QStringList& files, const QString& needle, const Floor& floor, int runs) {
  Switches s;
  const auto row = [&](ReaderSetup setup) {
    const ReaderRun r = readAndSearch(files, needle, setup, runs);
    std::printf("%-34s %10.3f %10.0f %12.1f %8.2f %9s %8.3f\n",
                qPrintable(QStringLiteral("reader: %1").arg(readerSetupName(setup))), r.seconds,
                files.size() / r.seconds, floor.raw.slideXmlBytes / 1e6 / r.seconds,
                (files.size() / r.seconds) / floor.rate(files.size()), "-", r.cpuSeconds);
    return r;
  };
  s.everything = row(ReaderSetup::Everything);
  s.withoutMemory = row(ReaderSetup::LeanWithoutMemory);
  s.fullOnly = row(ReaderSetup::FullReaderOnly);
  for (const ReaderRun* r : {&s.withoutMemory, &s.fullOnly})
    s.same = s.same && r->hash == s.everything.hash && r->rows == s.everything.rows;
  std::printf("%-62s %s\n", "the three reader setups find the same rows", s.same ? "ok" : "DIFFERENT");
  std::printf("%-62s\n", qPrintable(QStringLiteral("  the lean pass saves %1% of the full reader's time")
                                        .arg(100.0 * s.leanPassSaves(), 0, 'f', 1)));
  std::printf("%-62s\n", qPrintable(QStringLiteral("  its memory of seen markup saves %1% of its time")
                                        .arg(100.0 * s.memorySaves(), 0, 'f', 1)));
  return s;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  BenchCorpusLayout layout;
  QString dir = QDir::currentPath() + QStringLiteral("/bench-corpus");
  QString find = QCoreApplication::applicationDirPath() + QStringLiteral("/deckscour-find");
  QString windowBench = QCoreApplication::applicationDirPath() + QStringLiteral("/deckscour-window-bench");
  // Relative to the working folder: scripts/bench runs from the checkout, beside which the corpus lies.
  QString realDir = QStringLiteral("../shared/corpus/dev");
  // About as many files as a large archive a user searches; a hundred real files copied forty times.
  int realFiles = 4000;
  QString realTerm = QStringLiteral("the");
  int windowDecks = 2000;
  int runs = 3;
  const QStringList a = app.arguments();
  for (int i = 1; i + 1 < a.size(); i += 2) {
    if (a[i] == "--decks")
      layout.decks = a[i + 1].toInt();
    else if (a[i] == "--slides")
      layout.slides = a[i + 1].toInt();
    else if (a[i] == "--boxes")
      layout.boxes = a[i + 1].toInt();
    else if (a[i] == "--seed")
      layout.seed = a[i + 1].toULongLong();
    else if (a[i] == "--dir")
      dir = a[i + 1];
    else if (a[i] == "--find")
      find = a[i + 1];
    else if (a[i] == "--real-dir")
      realDir = a[i + 1];
    else if (a[i] == "--real-files")
      realFiles = a[i + 1].toInt();
    else if (a[i] == "--real-term")
      realTerm = a[i + 1];
    else if (a[i] == "--window-decks")
      windowDecks = a[i + 1].toInt();
    else if (a[i] == "--runs")
      runs = std::max(1, a[i + 1].toInt());
    else {
      std::fprintf(stderr, "unknown option %s\n", qPrintable(a[i]));
      return 2;
    }
  }
  dir = QDir(dir).absolutePath();
  std::printf("(best of %d runs each; other work on the machine makes single timings noisy)\n", runs);
  bool allOk = true;

  if (layout.decks > 0) {
    const BenchManifest m = corpusIn(dir, layout);
    QStringList files;
    for (const QFileInfo& fi : QDir(dir).entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
      files << fi.absoluteFilePath();
    std::printf(
        "\n== generated decks: %lld decks, %.1f MB on disk; expected rows: %lld match case, %lld ignore "
        "case\n",
        static_cast<long long>(files.size()), m.bytes / 1e6, static_cast<long long>(m.rowsMatchCase),
        static_cast<long long>(m.rowsIgnoreCase));
    const Floor floor = measureFloor(files, m.needle, runs);

    double oneThread = 0, twoThreads = 0, oneThreadCpu = 0;
    long peakKiB = 0;
    bool sameBytes = true;
    for (const bool matchCase : {false, true}) {
      quint64 oneThreadHash = 0;
      for (const int jobs : {1, 2}) {
        const qint64 expected = matchCase ? m.rowsMatchCase : m.rowsIgnoreCase;
        const ProcessRun best = runFind(find, dir, m.needle, jobs, matchCase, runs);
        const bool ok =
            best.exitCode == (expected > 0 ? 0 : 1) && best.lines == expected && best.outHash != 0;
        allOk = allOk && ok;
        if (jobs == 1) oneThreadHash = best.outHash;
        if (jobs == 2) sameBytes = sameBytes && best.outHash == oneThreadHash && oneThreadHash != 0;
        peakKiB = std::max(peakKiB, best.peakKiB);
        printFindRow(
            best, jobs, matchCase, files.size(), floor,
            ok ? QString() : QStringLiteral("  WRONG: %1 rows, expected %2").arg(best.lines).arg(expected));
        if (!matchCase && jobs == 1) {
          oneThread = best.seconds;
          oneThreadCpu = best.cpuSeconds;
        }
        if (!matchCase && jobs == 2) twoThreads = best.seconds;
      }
    }

    const WarmSearchResult warm = warmRepeatSearch(files, m.needle);
    const bool warmOk = warm.firstRows == m.rowsIgnoreCase && warm.secondRows == m.rowsIgnoreCase;
    allOk = allOk && warmOk;
    std::printf("%-34s %10.3f %10.0f %12s %8.2f %9s\n", "host search, first (cold cache)", warm.firstSeconds,
                files.size() / warm.firstSeconds, "-",
                (files.size() / warm.firstSeconds) / floor.rate(files.size()), "-");
    std::printf("%-34s %10.3f %10.0f %12s %8.2f %9s%s\n", "host search, repeat (warm cache)",
                warm.secondSeconds, files.size() / warm.secondSeconds, "-",
                (files.size() / warm.secondSeconds) / floor.rate(files.size()), "-",
                warmOk ? "" : "  WRONG row count");
    const Switches switches = measureSwitches(files, m.needle, floor, runs);
    allOk = allOk && switches.same && switches.everything.rows == m.rowsIgnoreCase;

    const double oneShare = (files.size() / oneThread) / floor.rate(files.size());
    const double twoSpeedup = oneThread / twoThreads;
    const double peakMiB = peakKiB / 1024.0;
    const double warmSpeedup = warm.firstSeconds / warm.secondSeconds;
    std::printf("\n%-62s %s\n",
                qPrintable(QStringLiteral("one thread at %1% of the floor (target >= 50%)")
                               .arg(100.0 * oneShare, 0, 'f', 0)),
                verdict(oneShare >= 0.5));
    std::printf("%-62s %s\n",
                qPrintable(QStringLiteral("  (in CPU time: %1% of the floor)")
                               .arg(100.0 * floor.cpuSeconds / oneThreadCpu, 0, 'f', 0)),
                "");
    std::printf(
        "%-62s %s\n",
        qPrintable(QStringLiteral("two threads %1x one thread (target >= 1.5x)").arg(twoSpeedup, 0, 'f', 2)),
        verdict(twoSpeedup >= 1.5));
    std::printf(
        "%-62s %s\n",
        qPrintable(
            QStringLiteral("command line peak memory %1 MiB (target < 64 MiB)").arg(peakMiB, 0, 'f', 1)),
        verdict(peakMiB < 64));
    std::printf("%-62s %s\n",
                qPrintable(QStringLiteral("warm repeat %1x faster than the first (target >= 10x)")
                               .arg(warmSpeedup, 0, 'f', 1)),
                verdict(warmSpeedup >= 10));
    std::printf("%-62s %s\n", "--jobs 2 prints the same bytes as --jobs 1", sameBytes ? "ok" : "DIFFERENT");
    allOk = allOk && sameBytes;
    std::printf("%s\n", allOk ? "row counts: all match the manifest" : "row counts or output: MISMATCH");
  }

  if (realFiles > 0) {
    const QString source = QDir(realDir).absolutePath();
    const int count = static_cast<int>(QDir(source).entryList(QDir::Files).size());
    const QString realCopies = dir + QStringLiteral("-real");
    const QStringList files = replicateRealDecks(source, copiesFor(realFiles, count), realCopies);
    if (files.isEmpty()) {
      std::printf("\n== real decks: none in %s, left out\n", qPrintable(source));
    } else {
      qint64 bytes = 0;
      for (const QString& f : files) bytes += QFileInfo(f).size();
      std::printf(
          "\n== real decks: %lld files (%d in %s, each copied %d times), %.1f MB on disk; term \"%s\"\n",
          static_cast<long long>(files.size()), count, qPrintable(source), copiesFor(realFiles, count),
          bytes / 1e6, qPrintable(realTerm));
      const Floor floor = measureFloor(files, realTerm, runs);
      const ProcessRun one = runFind(find, realCopies, realTerm, 1, false, runs);
      printFindRow(one, 1, false, files.size(), floor, QString());
      const ProcessRun two = runFind(find, realCopies, realTerm, 2, false, runs);
      printFindRow(two, 2, false, files.size(), floor, QString());
      const Switches switches = measureSwitches(files, realTerm, floor, runs);
      const bool sameBytes = one.outHash != 0 && one.outHash == two.outHash;
      allOk = allOk && sameBytes && switches.same;
      const double oneShare = (files.size() / one.seconds) / floor.rate(files.size());
      std::printf("\n%-62s %s\n",
                  qPrintable(QStringLiteral("one thread at %1% of the floor (target >= 80%)")
                                 .arg(100.0 * oneShare, 0, 'f', 0)),
                  verdict(oneShare >= 0.8));
      std::printf("%-62s %s\n",
                  qPrintable(QStringLiteral("the lean pass saves %1% (kept only at >= 10%)")
                                 .arg(100.0 * switches.leanPassSaves(), 0, 'f', 1)),
                  verdict(switches.leanPassSaves() >= 0.1));
      std::printf("%-62s %s\n",
                  qPrintable(QStringLiteral("its memory of seen markup saves %1% (kept only at >= 10%)")
                                 .arg(100.0 * switches.memorySaves(), 0, 'f', 1)),
                  verdict(switches.memorySaves() >= 0.1));
      std::printf("%-62s %s\n", "--jobs 2 prints the same bytes as --jobs 1", sameBytes ? "ok" : "DIFFERENT");
    }
  }

  if (windowDecks > 0) {
    // The window on a corpus of its own size, the command line beside it.
    BenchCorpusLayout windowLayout = layout;
    windowLayout.decks = windowDecks;
    const QString windowDir = windowDecks == layout.decks ? dir : dir + QStringLiteral("-window");
    std::printf("\n");
    corpusIn(windowDir, windowLayout);
    std::fflush(stdout);
    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.start(windowBench, {QStringLiteral("--dir"), windowDir, QStringLiteral("--find"), find,
                               QStringLiteral("--runs"), QString::number(runs)});
    window.waitForFinished(-1);
    if (window.exitStatus() != QProcess::NormalExit || window.exitCode() != 0) {
      std::printf("window benchmark: FAILED (exit status %d)\n", window.exitCode());
      allOk = false;
    }
  }
  return allOk ? 0 : 1;
}
