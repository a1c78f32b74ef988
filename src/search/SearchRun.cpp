#include "search/SearchRun.h"

#include <algorithm>
#include <cmath>

#include "base/AppTitle.h"
#include "base/ErrorTrap.h"
#include "base/MousePointer.h"
#include "base/PathHelpers.h"
#include "base/PlatformPaths.h"
#include "base/Yield.h"
#include "host/PresentationHost.h"
#include "search/HostChecks.h"
#include "search/PowerPoint1.h"

QString FileNameOfPath(const QString& path) {
  const qsizetype at = lastSeparatorIndex(path);
  return at < 0 ? path : path.mid(at + 1);
}

int SearchRun::progressValue(int i, int c) {
  if (c == 0) throw Failure(QStringLiteral("Division by zero"));
  return static_cast<int>(std::floor(static_cast<double>(i) / static_cast<double>(c) * 100.0));
}

void SearchRun::tellHostsWhatComes(const QString& path, int i, int n) {
  const int ahead = m_hosts.filesAhead();
  if (ahead <= 0) return;
  m_hosts.setSearchingInside(m_window.searchInside());
  m_hosts.setSearchTerms(searchedTerms());
  // Not a step of the run: a file that cannot be taken from the list here is
  // simply not announced (the run reports it when it gets there).
  QStringList paths{path};
  for (int j = i + 1; j <= n && j <= i + ahead; ++j) {
    try {
      paths << m_window.file(j);
    } catch (const std::exception&) {
      break;
    }
  }
  m_hosts.expectFiles(paths);
}

QStringList SearchRun::searchedTerms() {
  QStringList terms;
  try {
    if (m_window.searchForThis())
      terms << m_window.searchText();
    else if (m_window.searchForMultiple())
      terms = m_window.terms();
  } catch (const std::exception&) {
    return {};  // not a step of the run: the hosts then read whole decks
  }
  terms.removeAll(QString());
  return terms;
}

SearchContext SearchRun::searchContext() {
  const bool inside = m_window.searchInside();
  m_hosts.setSearchingInside(inside);
  // The term may have been edited since the files ahead were announced.
  m_hosts.setSearchTerms(searchedTerms());
  return SearchContext{m_hosts, m_prompts, m_sink, [this] { return m_window.matchCase(); }, inside};
}

void SearchRun::click() {
  ErrorTrap trap(m_prompts, ProcedureTag::of("Form1", "PushButton7_Click"));
  const QString title = shortAppTitle();
  auto say = [&](const char* text) { m_prompts.message(QString::fromLatin1(text), title); };

  trap.run(100, [&] { m_stop = false; });
  if (trap.test(102, [&] { return m_window.caption() == stopCaption(); })) {
    trap.run(104, [&] { m_stop = true; });
    trap.run(108, [&] { m_window.setMousePointer(MousePointer::Default); });
    trap.run(110, [&] { m_window.setProgressValue(0); });
    trap.run(112, [&] { m_window.setProgressText(idleProgressText()); });
    trap.run(114, [&] { m_window.setCaption(startCaption()); });
    return;
  }

  // Everything up to the end of the run; returning from it goes on with the
  // caption reset.
  auto run = [&] {
    if (trap.test(116, [&] { return m_window.fileCount() == 0; })) {
      trap.run(166, [&] { say("No files added."); });
      return;
    }
    if (trap.test(118, [&] { return m_window.searchForThis() && IsBlank(m_window.searchText()); })) {
      trap.run(120, [&] { say("You forgot to input search text"); });
      return;
    }
    trap.run(122, [&] { m_window.setCaption(stopCaption()); });
    if (trap.test(124, [&] { return WarnIfPowerPointOpen(m_hosts, m_prompts); })) return;
    if (trap.test(126, [&] { return m_window.fileCount() == 0; })) {
      trap.run(164, [&] { say("No files added."); });
      return;
    }
    trap.run(128, [&] { m_window.setMousePointer(MousePointer::Hourglass); });
    trap.run(130, [&] { m_window.clearResults(); });

    int n = 0;
    trap.run(132, [&] { n = m_window.fileCount(); });
    for (int i = 1; i <= n; ++i) {
      if (trap.test(134, [&] { return m_stop; })) break;
      QString path;
      // A file that can no longer be read from the list is reported and not searched.
      const bool havePath = trap.run(136, [&] { path = m_window.file(i); });
      if (havePath) tellHostsWhatComes(path, i, n);
      trap.run(138, [&] { m_window.setProgressValue(progressValue(i, m_window.fileCount())); });
      trap.run(140, [&] { m_window.setProgressText(QStringLiteral("Processing: ") + FileNameOfPath(path)); });
      trap.run(142, [&] { yieldToEvents(); });
      if (trap.test(144, [&] { return m_stop; })) continue;
      if (!havePath) continue;
      if (trap.test(146, [&] { return m_window.searchForThis(); })) {
        trap.run(148, [&] { PPTSearch(searchContext(), path, m_window.searchText()); });
      } else if (trap.test(150, [&] { return m_window.searchForMultiple(); })) {
        trap.run(152, [&] { PPTSearchCombo(searchContext(), path, m_window.terms()); });
      }
    }
    if (m_hosts.filesAhead() > 0) m_hosts.expectFiles({});  // a stopped run reads nothing more ahead
    m_hosts.setSearchingInside(false);  // what opens a result needs no more than the top level
    m_hosts.setSearchTerms({});         // and all of its texts
    trap.run(156, [&] { m_window.setMousePointer(MousePointer::Default); });
    trap.run(158, [&] { m_window.setProgressValue(0); });
    trap.run(160, [&] { m_window.setProgressText(idleProgressText()); });
    if (trap.test(162, [&] { return !m_stop; })) say("Done.");
  };
  run();
  trap.run(168, [&] { m_window.setCaption(startCaption()); });
}
