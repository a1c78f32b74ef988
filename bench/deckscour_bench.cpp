// The speed benchmark: one run over one generated corpus, measuring the raw
// inflate-and-scan floor, the command line with one and two threads (ignore
// case and match case) and a warm repeat search in the built-in host, and
// checking every row count against the corpus manifest.
//
//   build/bin/deckscour-bench [--decks N] [--slides S] [--boxes T] [--seed X] [--dir DIR] [--find PATH]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <vector>

#include "BenchCorpus.h"
#include "RawBaseline.h"
#include "WarmSearch.h"

namespace {
struct Measure {
  double seconds = 0;
  qint64 rows = 0;
  long peakKiB = 0;
  bool ok = false;
};

// Runs a command, counting the lines it prints; peak memory from the kernel.
Measure runCounting(const QStringList& args) {
  Measure m;
  int fds[2];
  if (pipe(fds) != 0) return m;
  QElapsedTimer timer;
  timer.start();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<QByteArray> owned;
    std::vector<char*> argv;
    for (const QString& a : args) owned.push_back(a.toLocal8Bit());
    for (QByteArray& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[1 << 16];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    for (ssize_t i = 0; i < n; ++i) m.rows += buf[i] == '\n';
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.seconds = timer.nsecsElapsed() / 1e9;
  m.peakKiB = usage.ru_maxrss;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
  return m;
}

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
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  BenchCorpusSpec spec;
  QString dir = QDir::currentPath() + QStringLiteral("/bench-corpus");
  QString find = QCoreApplication::applicationDirPath() + QStringLiteral("/deckscour-find");
  const QStringList a = app.arguments();
  for (int i = 1; i + 1 < a.size(); i += 2) {
    if (a[i] == "--decks")
      spec.decks = a[i + 1].toInt();
    else if (a[i] == "--slides")
      spec.slides = a[i + 1].toInt();
    else if (a[i] == "--boxes")
      spec.boxes = a[i + 1].toInt();
    else if (a[i] == "--seed")
      spec.seed = a[i + 1].toULongLong();
    else if (a[i] == "--dir")
      dir = a[i + 1];
    else if (a[i] == "--find")
      find = a[i + 1];
    else {
      std::fprintf(stderr, "unknown option %s\n", qPrintable(a[i]));
      return 2;
    }
  }

  BenchManifest m;
  if (!readBenchManifest(dir, m) || m.spec.decks != spec.decks || m.spec.slides != spec.slides ||
      m.spec.boxes != spec.boxes || m.spec.seed != spec.seed) {
    std::printf("generating %d decks x %d slides x %d boxes in %s ...\n", spec.decks, spec.slides, spec.boxes,
                qPrintable(dir));
    std::fflush(stdout);
    m = writeBenchCorpus(spec, dir);
  }
  QStringList files;
  for (const QFileInfo& fi : QDir(dir).entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
    files << fi.absoluteFilePath();
  std::printf("corpus: %lld decks, %.1f MB on disk; expected rows: %lld match case, %lld ignore case\n",
              static_cast<long long>(files.size()), m.bytes / 1e6, static_cast<long long>(m.rowsMatchCase),
              static_cast<long long>(m.rowsIgnoreCase));

  bool allOk = true;
  RawBaselineResult raw;
  const double floorSeconds = bestOf(3, [&] { raw = rawInflateAndScan(files, m.needle.toUtf8()); });
  const double slideMB = raw.slideXmlBytes / 1e6;
  const double floorRate = files.size() / floorSeconds;
  std::printf("\n%-34s %10s %10s %12s %8s %9s\n", "run", "seconds", "decks/s", "slide MB/s", "x floor",
              "peak MiB");
  std::printf("%-34s %10.3f %10.0f %12.1f %8.2f %9s\n", "floor (inflate + byte scan)", floorSeconds,
              floorRate, slideMB / floorSeconds, 1.0, "-");

  double oneThread = 0, twoThreads = 0;
  for (const bool matchCase : {false, true}) {
    for (const int jobs : {1, 2}) {
      QStringList args{find, QStringLiteral("--jobs"), QString::number(jobs)};
      if (matchCase) args << QStringLiteral("--match-case");
      args << m.needle << dir;
      Measure best;
      for (int run = 0; run < 3; ++run) {
        const Measure r = runCounting(args);
        if (run == 0 || r.seconds < best.seconds) best = r;
        best.peakKiB = std::max(best.peakKiB, r.peakKiB);
      }
      const qint64 expected = matchCase ? m.rowsMatchCase : m.rowsIgnoreCase;
      const bool ok = best.ok && best.rows == expected;
      allOk = allOk && ok;
      const QString label =
          QStringLiteral("deckscour-find -j%1 %2").arg(jobs).arg(matchCase ? "match case" : "ignore case");
      std::printf(
          "%-34s %10.3f %10.0f %12.1f %8.2f %9.1f%s\n", qPrintable(label), best.seconds,
          files.size() / best.seconds, slideMB / best.seconds, (files.size() / best.seconds) / floorRate,
          best.peakKiB / 1024.0,
          ok ? "" : qPrintable(QStringLiteral("  WRONG: %1 rows, expected %2").arg(best.rows).arg(expected)));
      if (!matchCase && jobs == 1) oneThread = best.seconds;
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

  std::printf(
      "\none thread at %.0f%% of the floor; two threads %.2fx one thread; warm repeat %.1fx faster than "
      "first\n",
      100.0 * (files.size() / oneThread) / floorRate, oneThread / twoThreads,
      warm.firstSeconds / warm.secondSeconds);
  std::printf("%s\n", allOk ? "row counts: all match the manifest" : "row counts: MISMATCH");
  return allOk ? 0 : 1;
}
