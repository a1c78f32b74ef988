/*
 * Runs a program as a child process and measures it while hashing its standard output and counting
 * the lines. runProcess makes one measurement, keepBest folds it into the best so far, and bestRun
 * repeats the two.
 */
#include "BenchProcess.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

ProcessRun runProcess(const QStringList& args) {
  ProcessRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  std::vector<QByteArray> owned;
  std::vector<char*> argv;
  for (const QString& a : args) owned.push_back(a.toLocal8Bit());
  // argv points into `owned`, which therefore has to stay unchanged until execv.
  for (QByteArray& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  // A child's peak memory starts from what this process holds when it forks
  // (the system counts the copy it runs in until exec): hand back what is free.
  malloc_trim(0);
  QElapsedTimer timer;
  timer.start();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    // Error lines (files that cannot be read) are not measured.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(fds[0]);
    close(fds[1]);
    execv(argv[0], argv.data());
    // Reached when execv fails; _exit leaves the output buffers copied from the parent unflushed.
    _exit(127);
  }
  // Without this the parent would hold a write end itself, and read would never report the end of
  // the output.
  close(fds[1]);
  quint64 hash = 1469598103934665603ULL;
  char buf[1 << 16];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    for (ssize_t i = 0; i < n; ++i) {
      run.lines += buf[i] == '\n';
      hash = (hash ^ static_cast<unsigned char>(buf[i])) * 1099511628211ULL;
    }
  close(fds[0]);
  int status = 0;
  rusage usage{};
  // Waiting comes after reading: a child blocked on a full pipe could not exit.
  wait4(pid, &status, 0, &usage);
  run.seconds = timer.nsecsElapsed() / 1e9;
  run.outHash = hash;
  run.peakKiB = usage.ru_maxrss;
  run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

void keepBest(ProcessRun& best, const ProcessRun& run, bool firstRun) {
  if (firstRun) {
    best = run;
    return;
  }
  // Both are worked out before `best` may be replaced, since the shortest run need not have the
  // lowest CPU time.
  const long peak = std::max(best.peakKiB, run.peakKiB);
  const double cpu = std::min(best.cpuSeconds, run.cpuSeconds);
  const bool sameOutput = run.outHash == best.outHash;
  if (run.seconds < best.seconds) best = run;
  best.peakKiB = peak;
  best.cpuSeconds = cpu;
  // The 0 sticks, because the hashes of later runs are compared with it and differ.
  if (!sameOutput) best.outHash = 0;
}

ProcessRun bestRun(const QStringList& args, int runs) {
  ProcessRun best;
  for (int i = 0; i < runs; ++i) keepBest(best, runProcess(args), i == 0);
  return best;
}
