/*
 * Times two passes of one search, slide by slide and shape by shape, through a single host
 * factory, so what the first pass leaves in it is there for the second.
 */
#include "WarmSearch.h"

#include <QElapsedTimer>

#include "host/BuiltInHost.h"

namespace {
qint64 searchAll(HostFactory& hosts, const QStringList& files, const QString& term) {
  qint64 rows = 0;
  const TermMatcher matcher(term, MatchOptions{});
  for (qsizetype i = 0; i < files.size(); ++i) {
    const QString& path = files[i];
    // As the search run does: this file and the next ones are announced.
    hosts.expectFiles(files.mid(i, hosts.filesAhead() + 1));
    auto host = hosts.create();
    host->attach();
    host->open(path);
    const int slides = host->slideCount();
    // Slides and shapes count from 1; this i hides the file index until the loop ends.
    for (int i = 1; i <= slides; ++i) {
      const int shapes = host->shapeCount(i);
      for (int j = 1; j <= shapes; ++j) {
        if (!host->hasTextFrame(i, j)) continue;
        const auto text = host->textRange(i, j);
        if (!text || text->isEmpty()) continue;
        // An empty hit ends the loop, since it would not move the search forward.
        for (auto hit = host->find(i, j, matcher, 0); hit && hit->length > 0;) {
          ++rows;
          // A hit at 8 of length 3 gives 10: a 10-character text is finished, a longer one is
          // searched on from 10.
          const int end = hit->start + hit->length - 1;
          if (end >= text->size()) break;
          hit = host->find(i, j, matcher, end);
        }
      }
    }
    host->quit();
  }
  // Falls inside the caller's timed span, so its cost counts in both passes.
  hosts.endRun();
  return rows;
}
}  // namespace

WarmSearchResult warmRepeatSearch(const QStringList& files, const QString& term) {
  BuiltInHostFactory hosts;
  WarmSearchResult r;
  QElapsedTimer t;
  t.start();
  r.firstRows = searchAll(hosts, files, term);
  r.firstSeconds = t.nsecsElapsed() / 1e9;
  t.restart();
  r.secondRows = searchAll(hosts, files, term.toUpper());
  r.secondSeconds = t.nsecsElapsed() / 1e9;
  return r;
}
