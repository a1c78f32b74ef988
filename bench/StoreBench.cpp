/*
 * Measures what the deck store costs to fill and what it saves afterwards, for the command-line
 * search and for the window, with ripgrep as a yardstick where it is installed. The steps build on
 * one another: searches without the store give the baseline, the filling runs leave a store
 * behind, and the repeated searches and the status query use that store before it is cleared for
 * the window. Child processes do the searching, and they find the store through the environment
 * set at the start.
 */
#include "StoreBench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchProcess.h"
#include "DeckTexts.h"

namespace {

const char* verdict(bool met) {
  return met ? "ok" : "MISSED";
}

// Runs a program with the store in `cache`; its output.
QByteArray output(const QStringList& args) {
  // Waits without a time limit, as filling a store for a large corpus may take long; the output is
  // collected by QProcess meanwhile.
  QProcess p;
  p.start(args.first(), args.mid(1));
  p.waitForFinished(-1);
  return p.readAllStandardOutput();
}

// The texts of the decks in `dir`, one file per deck, in `textDir`: written
// once for each corpus (its manifest names it).
void keepTextsOf(const QString& dir, const BenchManifest& manifest, const QString& textDir) {
  // The deck count and total size stand for the corpus, so a regenerated one that matches in both
  // keeps the old texts.
  const QByteArray stamp =
      QStringLiteral("%1 decks, %2 bytes\n").arg(manifest.layout.decks).arg(manifest.bytes).toUtf8();
  QFile stampFile(textDir + QStringLiteral("/.corpus"));
  if (stampFile.open(QIODevice::ReadOnly) && stampFile.readAll() == stamp) return;
  stampFile.close();
  QStringList decks;
  for (const QFileInfo& fi : QDir(dir).entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
    decks << fi.absoluteFilePath();
  std::printf("writing the texts of %lld decks to %s ...\n", static_cast<long long>(decks.size()),
              qPrintable(textDir));
  std::fflush(stdout);
  writeDeckTexts(decks, textDir);
  // Written after the texts: writeDeckTexts clears the folder and the old stamp with it, so a
  // broken-off run is done again. The leading dot hides the file from ripgrep, which skips hidden
  // files by default.
  if (stampFile.open(QIODevice::WriteOnly)) stampFile.write(stamp);
}

}  // namespace

// The result tells whether the outputs agreed; a missed time target is printed but does not turn
// it false.
bool storeFigures(const QString& dir, qint64 decks, const BenchManifest& manifest, const QString& find,
                  const QString& windowBench, int runs) {
  // A store of the benchmark's own, and default settings.
  QTemporaryDir cache;
  // Set before the first child starts, since children inherit the environment as it is at that
  // moment.
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(cache.path()));
  // Has to be the folder the programs use below the cache folder, or clearing it would not bring
  // back an empty store.
  const QString storeFolder = cache.filePath(QStringLiteral("Quillmark/Deckscour"));
  const QString absent = QStringLiteral("Zebra crossing");  // occurs in no deck
  bool allOk = true;

  std::printf("\ndeck store: %lld decks, page cache warm (best of %d runs each)\n",
              static_cast<long long>(decks), runs);
  std::printf("%-44s %9s %9s %9s %9s\n", "run", "seconds", "cpu s", "peak MiB", "lines");
  auto row = [&](const char* label, const ProcessRun& r) {
    // Peak memory arrives in KiB and is shown in MiB.
    std::printf("%-44s %9.3f %9.3f %9.1f %9lld\n", label, r.seconds, r.cpuSeconds, r.peakKiB / 1024.0,
                static_cast<long long>(r.lines));
  };

  const ProcessRun plain = bestRun({find, manifest.needle, dir}, runs);
  row("deckscour-find (no store)", plain);
  const ProcessRun plainAbsent = bestRun({find, absent, dir}, runs);
  row("deckscour-find, absent term (no store)", plainAbsent);

  // Filling: each run with the store made anew.
  ProcessRun first;
  // bestRun will not do here, because the store has to be removed before each run. The figures all
  // come from the shortest run, peak memory and CPU time included.
  for (int i = 0; i < runs; ++i) {
    QDir(storeFolder).removeRecursively();
    const ProcessRun r = runProcess({find, QStringLiteral("--store"), manifest.needle, dir});
    if (i == 0 || r.seconds < first.seconds) first = r;
  }
  row("deckscour-find --store, first (fills it)", first);
  // The second --store search beside ripgrep over the same decks' texts,
  // kept one file per deck, taking turns.
  const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
  // A sibling of the deck folder, so the searches over `dir` do not come across the text files;
  // this takes a `dir` without a trailing slash.
  const QString textDir = dir + QStringLiteral("-texts");
  if (!rg.isEmpty()) keepTextsOf(dir, manifest, textDir);
  ProcessRun second, secondAbsent, rgPhrase, rgAbsent;
  for (int i = 0; i < runs; ++i) {
    // Uses the store left by the last filling run, so nothing may clear it between the two loops.
    keepBest(second, runProcess({find, QStringLiteral("--store"), manifest.needle, dir}), i == 0);
    keepBest(secondAbsent, runProcess({find, QStringLiteral("--store"), absent, dir}), i == 0);
    if (rg.isEmpty()) continue;
    keepBest(rgPhrase, runProcess({rg, QStringLiteral("-i"), QStringLiteral("-F"), manifest.needle, textDir}),
             i == 0);
    keepBest(rgAbsent, runProcess({rg, QStringLiteral("-i"), QStringLiteral("-F"), absent, textDir}), i == 0);
  }
  row("deckscour-find --store, second", second);
  row("deckscour-find --store, second, absent term", secondAbsent);
  if (!rg.isEmpty()) {
    row("rg -i -F over the texts, one file per deck", rgPhrase);
    row("rg -i -F, absent term", rgAbsent);
  }
  // The store may change the speed but not the output, so each search is compared with the one for
  // the same term without a store.
  const bool same = first.outHash == plain.outHash && second.outHash == plain.outHash &&
                    secondAbsent.outHash == plainAbsent.outHash;
  allOk = allOk && same;

  // Asked before the store is cleared for the window. The prefixes are 7 and 12 characters long,
  // and a line that is not found leaves its figure at 0.
  const QByteArray status = output({find, QStringLiteral("--store-status")});
  qint64 storeBytes = 0, textBytes = 0;
  for (const QByteArray& line : status.split('\n')) {
    if (line.startsWith("bytes: ")) storeBytes = line.mid(7).toLongLong();
    if (line.startsWith("text bytes: ")) textBytes = line.mid(12).toLongLong();
  }

  // The window: a first search that fills the store, then a new window in a
  // new process searching again.
  QDir(storeFolder).removeRecursively();
  // The seconds are the first word printed; output that does not start with a number gives 0.
  auto windowOnce = [&] {
    const QByteArray out =
        output({windowBench, QStringLiteral("--dir"), dir, QStringLiteral("--store-once")});
    return out.trimmed().split(' ').value(0).toDouble();
  };
  // The order matters: the first call fills the store that the second one finds. Each is a single
  // run, not the best of several.
  const double windowFirst = windowOnce();
  const double windowSecond = windowOnce();
  std::printf("%-44s %9.3f\n", "window search, first (fills the store)", windowFirst);
  std::printf("%-44s %9.3f\n", "window search, second (new process)", windowSecond);

  // A first run of 12 s against a plain 10 s costs 1.2x and is ok; a second search of 0.5 s then
  // gains 24x, above the target of 20x.
  const double fillCost = first.seconds / plain.seconds;
  const double secondGain = first.seconds / second.seconds;
  // A second time of 0 means there was no figure to read, and the gain of 0 then shows as missed.
  const double windowGain = windowSecond > 0 ? windowFirst / windowSecond : 0;
  std::printf(
      "\n%-62s %s\n",
      qPrintable(
          QStringLiteral("filling costs %1x a plain search (target <= 1.3x)").arg(fillCost, 0, 'f', 2)),
      verdict(fillCost <= 1.3));
  std::printf("%-62s %s\n",
              qPrintable(QStringLiteral("second --store search %1x faster than the first (target >= 20x)")
                             .arg(secondGain, 0, 'f', 1)),
              verdict(secondGain >= 20));
  // Shown for information, with an empty last column in place of a verdict.
  std::printf("%-62s %s\n",
              qPrintable(QStringLiteral("  absent term: %1x faster than the first, %2x than a plain search")
                             .arg(first.seconds / secondAbsent.seconds, 0, 'f', 1)
                             .arg(plainAbsent.seconds / secondAbsent.seconds, 0, 'f', 1)),
              "");
  if (!rg.isEmpty()) {
    // Below 1 the store search is the quicker: 0.4 s against 0.5 s gives 0.8x.
    const double phraseShare = second.seconds / rgPhrase.seconds;
    const double absentShare = secondAbsent.seconds / rgAbsent.seconds;
    std::printf("%-62s %s\n",
                qPrintable(QStringLiteral("second --store search %1x ripgrep's time (target <= 1x)")
                               .arg(phraseShare, 0, 'f', 2)),
                verdict(phraseShare <= 1));
    std::printf(
        "%-62s %s\n",
        qPrintable(
            QStringLiteral("  absent term: %1x ripgrep's time (target <= 0.5x)").arg(absentShare, 0, 'f', 2)),
        verdict(absentShare <= 0.5));
  } else {
    std::printf("%-62s\n", "ripgrep (rg) is not installed: no comparison with it");
  }
  std::printf("%-62s %s\n",
              qPrintable(QStringLiteral("window's second search %1x faster than its first (target >= 5x)")
                             .arg(windowGain, 0, 'f', 1)),
              verdict(windowGain >= 5));
  // Here MB means a million bytes, unlike the MiB in the table; the ratio is given as 0 when no
  // text bytes were reported.
  std::printf("%-62s\n", qPrintable(QStringLiteral("store %1 MB for %2 MB of kept decks (%3x)")
                                        .arg(storeBytes / 1e6, 0, 'f', 1)
                                        .arg(textBytes / 1e6, 0, 'f', 1)
                                        .arg(textBytes ? double(storeBytes) / textBytes : 0, 0, 'f', 2)));
  std::printf("%-62s %s\n", "--store prints the same bytes as a search without it",
              same ? "ok" : "DIFFERENT");
  return allOk;
}
