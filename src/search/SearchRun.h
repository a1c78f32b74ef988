#pragma once

#include <QString>
#include <QStringList>

#include "base/MatchOptions.h"

class HostFactory;
class OccurrenceSink;
class Prompts;
struct SearchContext;

// The window as the search run sees it. Everything is read when the run needs
// it, so changes made while a run yields apply to the files not yet searched.
class SearchRunWindow {
 public:
  virtual ~SearchRunWindow() = default;
  // The start/stop button.
  virtual QString caption() = 0;
  virtual void setCaption(const QString& caption) = 0;
  virtual void setMousePointer(int pointer) = 0;
  virtual void setProgressValue(int value) = 0;
  virtual void setProgressText(const QString& text) = 0;
  // Empties the results list.
  virtual void clearResults() = 0;
  // The presentation list as it is now; items from 1. file() throws Failure past the end.
  virtual int fileCount() = 0;
  virtual QString file(int i) = 0;
  // "Search for this:" and "Search for multiple:".
  virtual bool searchForThis() = 0;
  virtual bool searchForMultiple() = 0;
  // The single search term as typed, and the items of the term list.
  virtual QString searchText() = 0;
  virtual QStringList terms() = 0;
  // How terms are matched: "Match case" and the matching options as shown now.
  virtual MatchOptions matching() = 0;
  // Whether the texts inside shapes (group members, table cells, diagrams,
  // charts) and the notes are searched too.
  virtual bool searchInside() = 0;
};

// The start/stop button's click. A click while idle checks the input, warns
// when the host is running, clears the results and searches every listed file
// in order, handing each occurrence to the sink and yielding to the event loop
// once per file; a click during a run (it arrives nested inside that yield)
// asks the run to stop, which it does before searching the next file.
class SearchRun {
 public:
  SearchRun(SearchRunWindow& window, HostFactory& hosts, Prompts& prompts, OccurrenceSink& sink,
            bool& stopRequested)
      : m_window(window), m_hosts(hosts), m_prompts(prompts), m_sink(sink), m_stop(stopRequested) {}

  void click();

  static QString startCaption() { return QStringLiteral("Start Searching"); }
  static QString stopCaption() { return QStringLiteral("Stop Searching"); }
  static QString idleProgressText() { return QStringLiteral("Progress Bar"); }
  // The integer part of i / c * 100 in double precision; "Division by zero" when c is 0.
  static int progressValue(int i, int c);

 private:
  // Tells the host factory which files come next (file i and those after it,
  // up to n) and how deep they will be searched, so that a host reading files
  // itself can read them ahead.
  void tellHostsWhatComes(const QString& path, int i, int n);
  // What the search of one file works with: whether to search inside is read
  // from the window now, and the hosts made for it are told, with the terms.
  SearchContext searchContext();
  // What every occurrence of the terms the window's search asks for now must
  // hold (the terms themselves unless the matching options say otherwise),
  // empty ones left out; none when the window or the options cannot say.
  QStringList searchedTerms();

  SearchRunWindow& m_window;
  HostFactory& m_hosts;
  Prompts& m_prompts;
  OccurrenceSink& m_sink;
  bool& m_stop;
};
