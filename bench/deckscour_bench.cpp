// The speed benchmark: one run over one generated corpus, measuring the raw
// inflate-and-scan floor, the command line with one and two threads (ignore
// case and match case) and a warm repeat search in the built-in host, and
// checking every row count against the corpus manifest.
//
// Then it runs deckscour-window-bench: the window against the command line on
// a corpus of --window-decks decks (0 leaves it out).
//
//   build/bin/deckscour-bench [--decks N] [--slides S] [--boxes T] [--seed X] [--dir DIR] [--find PATH]
//                             [--window-decks N] [--runs N]
//
// Exit status 1 when a row count or the output of two threads is wrong; the
// speed targets are reported, not enforced (timings depend on the machine).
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
#include "StoreBench.h"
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
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  BenchCorpusLayout layout;
  QString dir = QDir::currentPath() + QStringLiteral("/bench-corpus");
  QString find = QCoreApplication::applicationDirPath() + QStringLiteral("/deckscour-find");
  QString windowBench = QCoreApplication::applicationDirPath() + QStringLiteral("/deckscour-window-bench");
  int windowDecks = 2000;
  int storeDecks = 0;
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
    else if (a[i] == "--window-decks")
      windowDecks = a[i + 1].toInt();
    else if (a[i] == "--store-decks")
      storeDecks = a[i + 1].toInt();
    else if (a[i] == "--runs")
      runs = std::max(1, a[i + 1].toInt());
    else {
      std::fprintf(stderr, "unknown option %s\n", qPrintable(a[i]));
      return 2;
    }
  }
  dir = QDir(dir).absolutePath();

  const BenchManifest m = corpusIn(dir, layout);
  QStringList files;
  for (const QFileInfo& fi : QDir(dir).entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
    files << fi.absoluteFilePath();
  std::printf("corpus: %lld decks, %.1f MB on disk; expected rows: %lld match case, %lld ignore case\n",
              static_cast<long long>(files.size()), m.bytes / 1e6, static_cast<long long>(m.rowsMatchCase),
              static_cast<long long>(m.rowsIgnoreCase));
  std::printf("(best of %d runs each; other work on the machine makes single timings noisy)\n", runs);

  bool allOk = true;
  RawBaselineResult raw;
  double floorCpu = 1e300;
  const double floorSeconds = bestOf(runs, [&] {
    const double cpu = processCpuSeconds();
    raw = rawInflateAndScan(files, m.needle.toUtf8());
    floorCpu = std::min(floorCpu, processCpuSeconds() - cpu);
  });
  const double slideMB = raw.slideXmlBytes / 1e6;
  const double floorRate = files.size() / floorSeconds;
  std::printf("\n%-34s %10s %10s %12s %8s %9s %8s\n", "run", "seconds", "decks/s", "slide MB/s", "x floor",
              "peak MiB", "cpu s");
  std::printf("%-34s %10.3f %10.0f %12.1f %8.2f %9s %8.3f\n", "floor (inflate + byte scan)", floorSeconds,
              floorRate, slideMB / floorSeconds, 1.0, "-", floorCpu);

  double oneThread = 0, twoThreads = 0, oneThreadCpu = 0;
  long peakKiB = 0;
  bool sameBytes = true;
  for (const bool matchCase : {false, true}) {
    quint64 oneThreadHash = 0;
    for (const int jobs : {1, 2}) {
      QStringList args{find, QStringLiteral("--jobs"), QString::number(jobs)};
      if (matchCase) args << QStringLiteral("--match-case");
      args << m.needle << dir;
      const ProcessRun best = bestRun(args, runs);
      const qint64 expected = matchCase ? m.rowsMatchCase : m.rowsIgnoreCase;
      const bool ok = best.exitCode == (expected > 0 ? 0 : 1) && best.lines == expected && best.outHash != 0;
      allOk = allOk && ok;
      if (jobs == 1) oneThreadHash = best.outHash;
      if (jobs == 2) sameBytes = sameBytes && best.outHash == oneThreadHash && oneThreadHash != 0;
      peakKiB = std::max(peakKiB, best.peakKiB);
      const QString label =
          QStringLiteral("deckscour-find -j%1 %2").arg(jobs).arg(matchCase ? "match case" : "ignore case");
      std::printf(
          "%-34s %10.3f %10.0f %12.1f %8.2f %9.1f %8.3f%s\n", qPrintable(label), best.seconds,
          files.size() / best.seconds, slideMB / best.seconds, (files.size() / best.seconds) / floorRate,
          best.peakKiB / 1024.0, best.cpuSeconds,
          ok ? ""
             : qPrintable(QStringLiteral("  WRONG: %1 rows, expected %2").arg(best.lines).arg(expected)));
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
              files.size() / warm.firstSeconds, "-", (files.size() / warm.firstSeconds) / floorRate, "-");
  std::printf("%-34s %10.3f %10.0f %12s %8.2f %9s%s\n", "host search, repeat (warm cache)",
              warm.secondSeconds, files.size() / warm.secondSeconds, "-",
              (files.size() / warm.secondSeconds) / floorRate, "-", warmOk ? "" : "  WRONG row count");

  const double oneShare = (files.size() / oneThread) / floorRate;
  const double twoSpeedup = oneThread / twoThreads;
  const double peakMiB = peakKiB / 1024.0;
  const double warmSpeedup = warm.firstSeconds / warm.secondSeconds;
  std::printf(
      "\n%-62s %s\n",
      qPrintable(
          QStringLiteral("one thread at %1% of the floor (target >= 50%)").arg(100.0 * oneShare, 0, 'f', 0)),
      verdict(oneShare >= 0.5));
  std::printf("%-62s %s\n",
              qPrintable(QStringLiteral("  (in CPU time: %1% of the floor)")
                             .arg(100.0 * floorCpu / oneThreadCpu, 0, 'f', 0)),
              "");
  std::printf(
      "%-62s %s\n",
      qPrintable(QStringLiteral("two threads %1x one thread (target >= 1.5x)").arg(twoSpeedup, 0, 'f', 2)),
      verdict(twoSpeedup >= 1.5));
  std::printf(
      "%-62s %s\n",
      qPrintable(QStringLiteral("command line peak memory %1 MiB (target < 64 MiB)").arg(peakMiB, 0, 'f', 1)),
      verdict(peakMiB < 64));
  std::printf("%-62s %s\n",
              qPrintable(QStringLiteral("warm repeat %1x faster than the first (target >= 10x)")
                             .arg(warmSpeedup, 0, 'f', 1)),
              verdict(warmSpeedup >= 10));
  std::printf("%-62s %s\n", "--jobs 2 prints the same bytes as --jobs 1", sameBytes ? "ok" : "DIFFERENT");
  allOk = allOk && sameBytes;
  std::printf("%s\n", allOk ? "row counts: all match the manifest" : "row counts or output: MISMATCH");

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
  if (storeDecks > 0) {
    // The deck store on a corpus of its own size.
    BenchCorpusLayout storeLayout = layout;
    storeLayout.decks = storeDecks;
    const QString storeDir = storeDecks == layout.decks ? dir : dir + QStringLiteral("-store");
    std::printf("\n");
    const BenchManifest sm = corpusIn(storeDir, storeLayout);
    allOk = storeFigures(storeDir, storeDecks, sm, find, windowBench, runs) && allOk;
  }
  return allOk ? 0 : 1;
}
