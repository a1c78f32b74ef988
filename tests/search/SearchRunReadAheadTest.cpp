// The run tells the host factory which files come next, before it yields for
// each file, and that nothing more comes when it ends.
#include <gtest/gtest.h>

#include <initializer_list>

#include "base/Failure.h"
#include "base/Yield.h"
#include "search/SearchRun.h"
#include "support/FakeHost.h"
#include "support/FakePrompts.h"
#include "support/RecordingSink.h"

namespace {

class AnnouncedHosts : public FakeHostFactory {
 public:
  int filesAhead() const override { return 2; }
  void expectFiles(const QStringList& paths) override {
    announced << paths.join(QLatin1Char(','));
    calls << "expect:" + announced.last();
  }
  void setSearchingInside(bool inside) override { calls << QStringLiteral("inside:%1").arg(inside); }
  void setSearchTerms(const QStringList& t) override { terms << t.join(QLatin1Char(',')); }
  // Recorded as what it stands for: nothing more announced, the top level, no terms.
  void endRun() override {
    expectFiles({});
    setSearchingInside(false);
    setSearchTerms({});
  }
  QStringList announced;
  QStringList terms;  // each list told, joined
  QStringList calls;  // both kinds, in order
};

class ListWindow : public SearchRunWindow {
 public:
  QString buttonCaption = SearchRun::startCaption();
  QStringList files;
  QString caption() override { return buttonCaption; }
  void setCaption(const QString& c) override { buttonCaption = c; }
  void setMousePointer(int) override {}
  void setProgressValue(int) override {}
  void setProgressText(const QString&) override {}
  void clearResults() override {}
  int fileCount() override { return static_cast<int>(files.size()); }
  QString file(int i) override {
    if (i < 1 || i > files.size()) throw Failure(QStringLiteral("Index out of bounds"));
    return files[i - 1];
  }
  bool searchForThis() override { return true; }
  bool searchForMultiple() override { return false; }
  QString searchText() override { return text; }
  QString text = QStringLiteral("hit");
  QStringList terms() override { return {}; }
  MatchOptions matching() override { return {}; }
  bool searchInside() override { return inside; }
  bool inside = false;
};

// A window listing files whose decks each hold one text, and a run over it.
struct ReadAheadRun {
  ListWindow window;
  AnnouncedHosts hosts;
  FakePrompts prompts;
  RecordingSink results;
  bool stop = false;

  void list(std::initializer_list<const char*> paths, const QString& text = QStringLiteral("hit")) {
    for (const char* p : paths) {
      hosts.script->decks[QString::fromLatin1(p)] = deckOf({{text}});
      window.files << QString::fromLatin1(p);
    }
  }
  void click() { SearchRun(window, hosts, prompts, results, stop).click(); }
};

TEST(SearchRunReadAhead, EachFileAnnouncesItselfAndTheNextOnes) {
  ReadAheadRun run;
  run.list({"/d/1.pptx", "/d/2.pptx", "/d/3.pptx", "/d/4.pptx"});
  QStringList atYield;
  setYieldHandler([&] {
    atYield << run.hosts.announced.last();
    // Removing a file during the run: the run's bound stays, later announcements follow the list.
    if (atYield.size() == 2) run.window.files.removeLast();
  });
  run.click();
  setYieldHandler({});

  EXPECT_EQ(atYield, QStringList({"/d/1.pptx,/d/2.pptx,/d/3.pptx", "/d/2.pptx,/d/3.pptx,/d/4.pptx",
                                  "/d/3.pptx", "/d/3.pptx"}))
      << "a file that is no longer listed announces nothing";
  EXPECT_EQ(run.hosts.announced.last(), "") << "the end of the run drops what was announced";
  EXPECT_EQ(run.results.count(), 3);
  EXPECT_EQ(run.prompts.errorReports().size(), 1) << "the fourth file is gone from the list";
}

// Files are announced with the depth the window asks for when they are taken
// from the list; each search says it again, and the end of the run goes back
// to the top level.
TEST(SearchRunReadAhead, AnnouncementsSayHowDeepTheFilesWillBeSearched) {
  ReadAheadRun run;
  run.window.inside = true;
  run.list({"/d/1.pptx", "/d/2.pptx"});
  run.click();
  EXPECT_EQ(run.hosts.calls, QStringList({"inside:1", "expect:/d/1.pptx,/d/2.pptx", "inside:1", "inside:1",
                                          "expect:/d/2.pptx", "inside:1", "expect:", "inside:0"}));
}

// The hosts are told the terms with each announcement and each search, so
// that a term edited during the run is searched whole, and none after it.
TEST(SearchRunReadAhead, TheHostsAreToldTheTermsOfEachSearchAndNoneAfterTheRun) {
  ReadAheadRun run;
  run.list({"/d/1.pptx", "/d/2.pptx"}, QStringLiteral("hit or miss"));
  setYieldHandler([&] { run.window.text = QStringLiteral("miss"); });
  run.click();
  setYieldHandler({});
  EXPECT_EQ(run.hosts.terms, QStringList({"hit", "miss", "miss", "miss", ""}));
  EXPECT_EQ(run.results.count(), 2);
}

}  // namespace
