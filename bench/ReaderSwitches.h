#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The .pptx reader's speed-ups, each of which the benchmark switches off in
// turn to see what it saves: the lean shape-tree pass, and its memory of the
// tags and content it has seen.
enum class ReaderSetup {
  Everything,         // as the programs read
  LeanWithoutMemory,  // the lean pass reads every tag afresh
  FullReaderOnly,     // no lean pass: the full scanner reads every part
};
const char* readerSetupName(ReaderSetup setup);

struct ReaderRun {
  double seconds = 0;
  double cpuSeconds = 0;
  qint64 rows = 0;
  qint64 failures = 0;
  quint64 hash = 0;  // of every row and failure, so that setups can be compared
};

// Reads and searches every file on this thread, as deckscour-find --jobs 1
// does without printing (texts only, ignore case), under one setup; the best
// of `runs`. The switches are set back to Everything afterwards.
ReaderRun readAndSearch(const QStringList& files, const QString& term, ReaderSetup setup, int runs);
