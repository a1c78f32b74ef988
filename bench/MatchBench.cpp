/*
 * Compares the cost of the matching options on texts held in memory. matchOptionFigures first
 * loads the texts through the built-in host, then times a plain search and sets the other option
 * rows against it, so that reading files is no part of the times.
 */
#include "MatchBench.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "base/TermMatcher.h"
#include "host/BuiltInHost.h"

namespace {

// Slides and shapes are counted from 1 here; empty texts are left out.
QStringList topLevelTexts(const QStringList& files) {
  BuiltInHostFactory hosts;
  QStringList texts;
  for (const QString& path : files) {
    auto host = hosts.create();
    host->attach();
    host->open(path);
    for (int i = 1, slides = host->slideCount(); i <= slides; ++i)
      for (int j = 1, shapes = host->shapeCount(i); j <= shapes; ++j)
        if (host->hasTextFrame(i, j))
          if (const auto text = host->textRange(i, j); text && !text->isEmpty()) texts << *text;
    host->quit();
  }
  return texts;
}

// The huge starting time lets the first run win the minimum.
struct Timed {
  double seconds = 1e300;
  qint64 found = 0;
};

Timed timeMatcher(const QStringList& texts, const QString& term, const MatchOptions& options, int runs) {
  // Built before the timer starts, so preparing the term is not measured.
  const TermMatcher matcher(term, options);
  Timed best;
  for (int r = 0; r < runs; ++r) {
    QElapsedTimer timer;
    timer.start();
    qint64 found = 0;
    for (const QString& text : texts)
      for (int after = 0; const auto f = matcher.findAfter(text, after);) {
        ++found;
        // Goes on from the end of the match: a start of 5 and a length of 3 give 7, the last
        // matched character when counting from 1.
        after = f->start + f->length - 1;
      }
    best.seconds = std::min(best.seconds, timer.nsecsElapsed() / 1e9);
    best.found = found;
  }
  return best;
}

}  // namespace

// The sixth character is replaced, so it must be a lower-case letter for the pattern to match the
// needle, and the rest must have no special meaning in a regular expression.
QString simplePatternOf(const QString& needle) {
  // "Training path" -> "Train[a-z]ng path"
  return needle.left(5) + QStringLiteral("[a-z]") + needle.mid(6);
}

void matchOptionFigures(const QStringList& files, const QString& needle, int runs) {
  const QStringList texts = topLevelTexts(files);
  MatchOptions plain, words, loose, pattern;
  words.wholeWords = true;
  loose.loose = true;
  pattern.regex = true;
  const Timed base = timeMatcher(texts, needle, plain, runs);
  std::printf("\nthe matcher alone, one thread, %lld top-level texts (best of %d):\n",
              static_cast<long long>(texts.size()), runs);
  std::printf("%-36s %10s %12s %8s %8s\n", "term", "ms", "found", "x plain", "target");
  std::printf("%-36s %10.2f %12lld %8s %8s\n", "plain", base.seconds * 1e3,
              static_cast<long long>(base.found), "1.00", "");
  struct Row {
    const char* label;
    QString term;
    MatchOptions options;
    double target;
  };
  for (const Row& row : {Row{"whole words", needle, words, 1.3}, Row{"loose", needle, loose, 1.3},
                         Row{"regex (literal and a class)", simplePatternOf(needle), pattern, 2.0}}) {
    const Timed t = timeMatcher(texts, row.term, row.options, runs);
    // 12.5 ms against a plain 10 ms gives 1.25, which meets a target of 1.3.
    const double ratio = t.seconds / base.seconds;
    std::printf("%-36s %10.2f %12lld %8.2f %5.1fx %s%s\n", row.label, t.seconds * 1e3,
                static_cast<long long>(t.found), ratio, row.target, ratio <= row.target ? "ok" : "MISSED",
                t.found == base.found ? "" : " (found differs from plain)");
  }
}
