// The speed benchmark, in one run:
//
// - a generated corpus: the raw inflate-and-scan floor, the command line
//   with one and two threads (ignore case and match case), searching inside
//   shapes (--deep, against a floor that also inflates the notes, diagram and
//   chart parts) and a warm repeat search in the built-in host; every row
//   count checked against the corpus manifest;
// - real decks (every file of --real-dir, default ../shared/corpus/dev from
//   the working folder, copied to make about --real-files files): the floors
//   and the command line again, plain and deep, on the mix of producers, sizes and damage
//   that a speed-up must earn its place on;
// - deckscour-window-bench: the window against the command line on a corpus
//   of --window-decks decks.
//
//   build/bin/deckscour-bench [--decks N] [--slides S] [--boxes T] [--seed X] [--dir DIR] [--find PATH]
//                             [--real-dir DIR] [--real-files N] [--real-term T] [--compare-find PATH]
//                             [--window-decks N] [--runs N]
//
// --compare-find adds another build's command line to the real decks' runs
// (one and two threads, --deep, the drawing deck alone), taking turns with
// this one's, so that a change is measured against the build before it.
//
// --decks 0, --real-files 0 and --window-decks 0 each leave their part out.
// Each corpus's runs take turns, round after round, and each keeps its best.
// Exit status 1 when a row count is wrong or two thread counts print
// differently; the speed targets are reported, not enforced (timings depend
// on the machine).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchCorpus.h"
#include "BenchProcess.h"
#include "DrawingDeck.h"
#include "MatchBench.h"
#include "RawBaseline.h"
#include "RealDecks.h"
#include "StoreBench.h"
#include "WarmSearch.h"

namespace {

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

// The best of a contender's rounds.
struct Timing {
  double seconds = 1e300;
  double cpuSeconds = 1e300;
  long peakKiB = 0;  // the highest seen, for processes
  qint64 lines = 0;  // output lines, rows or matches
  quint64 hash = 0;  // of the output; 0 when two rounds differed
  int exitCode = 0;
  bool process = false;
};

// The runs of one corpus, each measured once per round and the rounds taken
// in turn, so that other work on the machine, which comes and goes, weighs on
// each alike; each keeps its best round.
class Contest {
 public:
  void add(const QString& label, std::function<Timing()> measure) {
    m_labels << label;
    m_measures.push_back(std::move(measure));
    m_best.emplace_back();
  }
  void run(int rounds) {
    for (int r = 0; r < rounds; ++r)
      for (size_t i = 0; i < m_measures.size(); ++i) {
        const Timing t = m_measures[i]();
        Timing& best = m_best[i];
        if (r > 0 && t.hash != best.hash) best.hash = 0;
        if (r == 0) best.hash = t.hash;
        best.seconds = std::min(best.seconds, t.seconds);
        best.cpuSeconds = std::min(best.cpuSeconds, t.cpuSeconds);
        best.peakKiB = std::max(best.peakKiB, t.peakKiB);
        best.lines = t.lines;
        best.exitCode = t.exitCode;
        best.process = t.process;
      }
  }
  // The floor's time over the time of run `i`.
  double floorShare(size_t i) const { return m_best[0].seconds / m_best[i].seconds; }
  const Timing& operator[](const QString& label) const { return m_best[size_t(m_labels.indexOf(label))]; }
  // One row per run; the first is the floor the others are compared with.
  void print(qsizetype files, double slideMB) const {
    std::printf("\n%-36s %10s %10s %12s %8s %9s %8s\n", "run", "seconds", "decks/s", "slide MB/s", "x floor",
                "peak MiB", "cpu s");
    const double floorRate = files / m_best[0].seconds;
    for (size_t i = 0; i < m_best.size(); ++i) {
      const Timing& t = m_best[i];
      const QString peak = t.process ? QString::number(t.peakKiB / 1024.0, 'f', 1) : QStringLiteral("-");
      std::printf("%-36s %10.3f %10.0f %12.1f %8.2f %9s %8.3f\n", qPrintable(m_labels[qsizetype(i)]),
                  t.seconds, files / t.seconds, slideMB / t.seconds, (files / t.seconds) / floorRate,
                  qPrintable(peak), t.cpuSeconds);
    }
  }

 private:
  QStringList m_labels;
  std::vector<std::function<Timing()>> m_measures;
  std::vector<Timing> m_best;
};

const QString floorLabel = QStringLiteral("floor (inflate + byte scan)");
const QString deepFloorLabel = QStringLiteral("floor with inside parts");
const QString deepLabel = QStringLiteral("deckscour-find -j1 --deep");

// The floor: raw inflate and byte scan of every slide part (and with
// `deepParts`, of the notes, diagram and chart parts too).
std::function<Timing()> floorRun(const QStringList& files, const QString& needle, RawBaselineResult& raw,
                                 bool deepParts = false) {
  return [&files, needle, &raw, deepParts] {
    QElapsedTimer timer;
    const double cpu = processCpuSeconds();
    timer.start();
    raw = rawInflateAndScan(files, needle.toUtf8(), deepParts);
    Timing t;
    t.seconds = timer.nsecsElapsed() / 1e9;
    t.cpuSeconds = processCpuSeconds() - cpu;
    t.lines = raw.matches;
    t.hash = quint64(raw.matches);
    return t;
  };
}

QString findLabel(int jobs, bool matchCase) {
  return QStringLiteral("deckscour-find -j%1 %2").arg(jobs).arg(matchCase ? "match case" : "ignore case");
}

// deckscour-find over `paths` (folders or files) with one option set (and any `extra` options).
std::function<Timing()> findRun(const QString& find, const QStringList& paths, const QString& needle,
                                int jobs, bool matchCase, bool deep = false, const QStringList& extra = {}) {
  QStringList args{find, QStringLiteral("--jobs"), QString::number(jobs)};
  if (matchCase) args << QStringLiteral("--match-case");
  if (deep) args << QStringLiteral("--deep");
  args << extra;
  args << needle << paths;
  return [args] {
    const ProcessRun r = runProcess(args);
    Timing t;
    t.seconds = r.seconds;
    t.cpuSeconds = r.cpuSeconds;
    t.peakKiB = r.peakKiB;
    t.lines = r.lines;
    t.hash = r.outHash;
    t.exitCode = r.exitCode;
    t.process = true;
    return t;
  };
}

// A run of the build given with --compare-find.
QString comparedLabel(QString label) {
  return label.replace(QStringLiteral("deckscour-find"), QStringLiteral("compared"));
}

// Deep reading against the floor that inflates what it reads.
void printDeepShare(const Contest& contest) {
  const double share = contest[deepFloorLabel].seconds / contest[deepLabel].seconds;
  std::printf("%-64s\n",
              qPrintable(QStringLiteral("--deep at %1% of the floor with inside parts (CPU: %2%)")
                             .arg(100.0 * share, 0, 'f', 0)
                             .arg(100.0 * contest[deepFloorLabel].cpuSeconds / contest[deepLabel].cpuSeconds,
                                  0, 'f', 0)));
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
  QString compareFind;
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
    else if (a[i] == "--real-dir")
      realDir = a[i + 1];
    else if (a[i] == "--real-files")
      realFiles = a[i + 1].toInt();
    else if (a[i] == "--real-term")
      realTerm = a[i + 1];
    else if (a[i] == "--compare-find")
      compareFind = a[i + 1];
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
  std::printf(
      "(best of %d rounds, the runs of a corpus taking turns; other work on the machine makes single "
      "timings noisy)\n",
      runs);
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
    RawBaselineResult raw;
    Contest contest;
    contest.add(floorLabel, floorRun(files, m.needle, raw));
    for (const bool matchCase : {false, true})
      for (const int jobs : {1, 2})
        contest.add(findLabel(jobs, matchCase), findRun(find, {dir}, m.needle, jobs, matchCase));
    RawBaselineResult deepRaw;
    contest.add(deepFloorLabel, floorRun(files, m.needle, deepRaw, true));
    contest.add(deepLabel, findRun(find, {dir}, m.needle, 1, false, true));
    // The matching options, one thread, each against the plain search.
    const QString simplePattern = simplePatternOf(m.needle);
    const std::vector<std::pair<QString, QStringList>> matching = {
        {QStringLiteral("deckscour-find -j1 --word"), {QStringLiteral("--word")}},
        {QStringLiteral("deckscour-find -j1 --loose"), {QStringLiteral("--loose")}},
        {QStringLiteral("deckscour-find -j1 --regex"), {QStringLiteral("--regex")}}};
    for (const auto& [label, extra] : matching)
      contest.add(label,
                  findRun(find, {dir}, extra.contains(QStringLiteral("--regex")) ? simplePattern : m.needle, 1,
                          false, false, extra));
    contest.run(runs);
    const WarmSearchResult warm = warmRepeatSearch(files, m.needle);
    contest.print(files.size(), raw.slideXmlBytes / 1e6);
    const double floorRate = files.size() / contest[floorLabel].seconds;
    std::printf("%-36s %10.3f %10.0f %12s %8.2f\n", "host search, first (cold cache)", warm.firstSeconds,
                files.size() / warm.firstSeconds, "-", (files.size() / warm.firstSeconds) / floorRate);
    std::printf("%-36s %10.3f %10.0f %12s %8.2f\n", "host search, repeat (warm cache)", warm.secondSeconds,
                files.size() / warm.secondSeconds, "-", (files.size() / warm.secondSeconds) / floorRate);

    bool rowsOk = warm.firstRows == m.rowsIgnoreCase && warm.secondRows == m.rowsIgnoreCase;
    if (const Timing& deep = contest[deepLabel]; deep.lines != m.rowsDeep || deep.exitCode != 0) {
      std::printf("%s: WRONG: %lld rows, expected %lld\n", qPrintable(deepLabel),
                  static_cast<long long>(deep.lines), static_cast<long long>(m.rowsDeep));
      rowsOk = false;
    }
    bool sameBytes = true;
    long peakKiB = 0;
    for (const bool matchCase : {false, true}) {
      const qint64 expected = matchCase ? m.rowsMatchCase : m.rowsIgnoreCase;
      for (const int jobs : {1, 2}) {
        const Timing& t = contest[findLabel(jobs, matchCase)];
        const bool ok = t.exitCode == (expected > 0 ? 0 : 1) && t.lines == expected && t.hash != 0;
        if (!ok)
          std::printf("%s: WRONG: %lld rows, expected %lld\n", qPrintable(findLabel(jobs, matchCase)),
                      static_cast<long long>(t.lines), static_cast<long long>(expected));
        rowsOk = rowsOk && ok;
        peakKiB = std::max(peakKiB, t.peakKiB);
      }
      sameBytes = sameBytes && contest[findLabel(1, matchCase)].hash == contest[findLabel(2, matchCase)].hash;
    }
    const Timing& oneThread = contest[findLabel(1, false)];
    const double oneShare = contest[floorLabel].seconds / oneThread.seconds;
    const double twoSpeedup = oneThread.seconds / contest[findLabel(2, false)].seconds;
    const double warmSpeedup = warm.firstSeconds / warm.secondSeconds;
    std::printf("\n%-64s %s\n",
                qPrintable(QStringLiteral("one thread at %1% of the floor (target >= 50%)")
                               .arg(100.0 * oneShare, 0, 'f', 0)),
                verdict(oneShare >= 0.5));
    std::printf("%-64s\n", qPrintable(QStringLiteral("  (in CPU time: %1% of the floor)")
                                          .arg(100.0 * contest[floorLabel].cpuSeconds / oneThread.cpuSeconds,
                                               0, 'f', 0)));
    std::printf(
        "%-64s %s\n",
        qPrintable(QStringLiteral("two threads %1x one thread (target >= 1.5x)").arg(twoSpeedup, 0, 'f', 2)),
        verdict(twoSpeedup >= 1.5));
    std::printf("%-64s %s\n",
                qPrintable(QStringLiteral("command line peak memory %1 MiB (target < 64 MiB)")
                               .arg(peakKiB / 1024.0, 0, 'f', 1)),
                verdict(peakKiB / 1024.0 < 64));
    std::printf("%-64s %s\n",
                qPrintable(QStringLiteral("warm repeat %1x faster than the first (target >= 10x)")
                               .arg(warmSpeedup, 0, 'f', 1)),
                verdict(warmSpeedup >= 10));
    printDeepShare(contest);
    for (const auto& [label, extra] : matching) {
      const double target = extra.contains(QStringLiteral("--regex")) ? 2.0 : 1.3;
      const double ratio = contest[label].seconds / oneThread.seconds;
      std::printf(
          "%-64s %s\n",
          qPrintable(QStringLiteral("%1 at %2x the plain search (target <= %3x; %4 rows%5)")
                         .arg(extra.join(' '))
                         .arg(ratio, 0, 'f', 2)
                         .arg(target, 0, 'f', 1)
                         .arg(contest[label].lines)
                         .arg(contest[label].lines == m.rowsIgnoreCase ? ", as plain" : ", NOT as plain")),
          verdict(ratio <= target));
    }
    matchOptionFigures(files, m.needle, runs);
    std::printf("%-64s %s\n", "--jobs 2 prints the same bytes as --jobs 1", sameBytes ? "ok" : "DIFFERENT");
    std::printf("%s\n", rowsOk ? "row counts: all match the manifest" : "row counts: MISMATCH");
    allOk = allOk && rowsOk && sameBytes;
  }

  if (realFiles > 0) {
    const QString source = QDir(realDir).absolutePath();
    QFileInfoList sources = QDir(source).entryInfoList(QDir::Files, QDir::Name);
    const qsizetype realCount = sources.size();
    // Beside them, a deck of the kind that costs most to read per byte.
    const QString drawing = realCount ? drawingDeckIn(dir + QStringLiteral("-drawing")) : QString();
    if (realCount) sources << QFileInfo(drawing);
    const int copies = copiesFor(realFiles, static_cast<int>(sources.size()));
    const QString realCopies = dir + QStringLiteral("-real");
    const QStringList files = replicateRealDecks(sources, copies, realCopies);
    if (files.isEmpty()) {
      std::printf("\n== real decks: none in %s, left out\n", qPrintable(source));
    } else {
      qint64 bytes = 0;
      for (const QString& f : files) bytes += QFileInfo(f).size();
      std::printf(
          "\n== real decks: %lld files (the %lld of %s and %s, each copied %d times), %.1f MB on disk; term "
          "\"%s\"\n",
          static_cast<long long>(files.size()), static_cast<long long>(realCount), qPrintable(source),
          qPrintable(QFileInfo(drawing).fileName()), copies, bytes / 1e6, qPrintable(realTerm));
      RawBaselineResult raw;
      Contest contest;
      contest.add(floorLabel, floorRun(files, realTerm, raw));
      for (const int jobs : {1, 2})
        contest.add(findLabel(jobs, false), findRun(find, {realCopies}, realTerm, jobs, false));
      RawBaselineResult deepRaw;
      contest.add(deepFloorLabel, floorRun(files, realTerm, deepRaw, true));
      contest.add(deepLabel, findRun(find, {realCopies}, realTerm, 1, false, true));
      if (!compareFind.isEmpty()) {
        for (const int jobs : {1, 2})
          contest.add(comparedLabel(findLabel(jobs, false)),
                      findRun(compareFind, {realCopies}, realTerm, jobs, false));
        contest.add(comparedLabel(deepLabel), findRun(compareFind, {realCopies}, realTerm, 1, false, true));
      }
      contest.run(runs);
      contest.print(files.size(), raw.slideXmlBytes / 1e6);
      // The drawing deck's copies alone.
      QStringList drawings;
      for (const QString& f : files)
        if (f.endsWith(QFileInfo(drawing).fileName())) drawings << f;
      RawBaselineResult drawingRaw;
      Contest drawingContest;
      drawingContest.add(QStringLiteral("drawing deck alone: floor"),
                         floorRun(drawings, realTerm, drawingRaw));
      drawingContest.add(QStringLiteral("drawing deck alone: -j1"),
                         findRun(find, drawings, realTerm, 1, false));
      if (!compareFind.isEmpty())
        drawingContest.add(QStringLiteral("drawing deck alone: compared -j1"),
                           findRun(compareFind, drawings, realTerm, 1, false));
      drawingContest.run(runs);
      drawingContest.print(drawings.size(), drawingRaw.slideXmlBytes / 1e6);
      const Timing& oneThread = contest[findLabel(1, false)];
      const double oneShare = contest[floorLabel].seconds / oneThread.seconds;
      std::printf("\n%-64s %s\n",
                  qPrintable(QStringLiteral("one thread at %1% of the floor (target >= 90%)")
                                 .arg(100.0 * oneShare, 0, 'f', 0)),
                  verdict(oneShare >= 0.9));
      std::printf(
          "%-64s\n",
          qPrintable(QStringLiteral("  (in CPU time: %1% of the floor)")
                         .arg(100.0 * contest[floorLabel].cpuSeconds / oneThread.cpuSeconds, 0, 'f', 0)));
      std::printf(
          "%-64s\n",
          qPrintable(
              QStringLiteral("  the drawing deck alone: %1% of its floor (%2 MB of slides each)")
                  .arg(100.0 * drawingContest.floorShare(1), 0, 'f', 0)
                  .arg(drawingRaw.slideXmlBytes / 1e6 / std::max<qsizetype>(1, drawings.size()), 0, 'f', 1)));
      printDeepShare(contest);
      if (!compareFind.isEmpty()) {
        const Timing& compared = contest[comparedLabel(findLabel(1, false))];
        std::printf(
            "%-64s\n",
            qPrintable(QStringLiteral("  the compared build: one thread at %1% of the floor (CPU: %2%)")
                           .arg(100.0 * contest[floorLabel].seconds / compared.seconds, 0, 'f', 0)
                           .arg(100.0 * contest[floorLabel].cpuSeconds / compared.cpuSeconds, 0, 'f', 0)));
        const bool sameAsCompared = compared.hash != 0 && compared.hash == oneThread.hash;
        std::printf("%-64s %s\n", "the compared build prints the same bytes",
                    sameAsCompared ? "ok" : "DIFFERENT");
      }
      const bool sameBytes = oneThread.hash != 0 && oneThread.hash == contest[findLabel(2, false)].hash;
      std::printf("%-64s %s\n", "--jobs 2 prints the same bytes as --jobs 1", sameBytes ? "ok" : "DIFFERENT");
      allOk = allOk && sameBytes;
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
