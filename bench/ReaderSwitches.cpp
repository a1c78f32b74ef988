/*
 * Times reading and searching in this process under a chosen reader setup. readAndSearch sets the
 * switches, calls `once` for each run and restores the switches; the hash lets the caller check
 * that two setups found the same rows.
 */
#include "ReaderSwitches.h"

#include <QElapsedTimer>
#include <algorithm>

#include "BenchProcess.h"
#include "host/PresentationReader.h"
#include "host/ooxml/LeanShapeTree.h"
#include "search/DeckSearch.h"

namespace {
void apply(ReaderSetup setup) {
  setLeanPassesEnabled(setup != ReaderSetup::FullReaderOnly);
  setSeenMarkupKept(setup == ReaderSetup::Everything);
}

// The result depends on the order of the values, so rows listed in another order give another
// hash.
quint64 mix(quint64 hash, quint64 value) {
  return (hash ^ value) * 1099511628211ULL;
}

ReaderRun once(const QStringList& files, const QString& term) {
  ReaderRun run;
  run.hash = 1469598103934665603ULL;
  const QStringList terms{term};
  QElapsedTimer timer;
  const double cpu = processCpuSeconds();
  timer.start();
  for (qsizetype i = 0; i < files.size(); ++i) {
    try {
      const Deck deck = readPresentationFile(files[i], ReadDetail::TextOnly);
      run.rows += searchDeck(deck, terms, false, [&](const DeckOccurrence& o) {
        run.hash =
            mix(mix(mix(mix(run.hash, quint64(i)), quint64(o.slide)), quint64(o.shape)), quint64(o.start));
        run.hash = mix(run.hash, qHash(*o.text));
      });
    } catch (const std::exception&) {
      ++run.failures;
      // The inverted index marks a failure, so setups that fail on different files get different
      // hashes.
      run.hash = mix(run.hash, ~quint64(i));
    }
  }
  run.seconds = timer.nsecsElapsed() / 1e9;
  run.cpuSeconds = processCpuSeconds() - cpu;
  return run;
}
}  // namespace

const char* readerSetupName(ReaderSetup setup) {
  switch (setup) {
    case ReaderSetup::Everything:
      return "lean pass with memory";
    case ReaderSetup::LeanWithoutMemory:
      return "lean pass without memory";
    case ReaderSetup::FullReaderOnly:
      return "full reader only";
  }
  return "";
}

ReaderRun readAndSearch(const QStringList& files, const QString& term, ReaderSetup setup, int runs) {
  apply(setup);
  ReaderRun best;
  for (int i = 0; i < runs; ++i) {
    const ReaderRun r = once(files, term);
    if (i == 0 || r.seconds < best.seconds) best = r;
    // Kept apart from the shortest run, which may not be the one with the least CPU time.
    best.cpuSeconds = std::min(best.cpuSeconds, r.cpuSeconds);
  }
  apply(ReaderSetup::Everything);
  return best;
}
