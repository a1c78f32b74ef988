#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// One run of a program, as the benchmarks measure it.
struct ProcessRun {
  double seconds = 0;
  double cpuSeconds = 0;  // user + system time of the child
  qint64 lines = 0;       // lines printed on the standard output
  quint64 outHash = 0;    // of every byte printed there (FNV-1a), to compare outputs
  long peakKiB = 0;       // the child's peak resident memory
  int exitCode = -1;      // -1 when it did not exit normally
};

// Runs args[0] with the other arguments, reading its output as it comes.
ProcessRun runProcess(const QStringList& args);

// CPU time (user + system) of this process so far, in seconds.
double processCpuSeconds();

// Takes one more run of a program into `best`, as bestRun does (the first
// run as it is).
void keepBest(ProcessRun& best, const ProcessRun& run, bool firstRun);

// The best (shortest) of `runs` runs; CPU time is the least seen, peak
// memory the highest, and
// every run must print the same bytes (else outHash is 0).
ProcessRun bestRun(const QStringList& args, int runs);
