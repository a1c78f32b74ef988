/*
 * Drives SearchRun::click() against a fake window, host, prompts and result list, and checks what
 * a run leaves in each. The fixture's yield handler is the way into a run in progress: the run
 * yields before it opens a file, and a test's atYield callback then edits the window or clicks
 * again, as a user could. Each click builds its own SearchRun, so a nested click and the outer run
 * meet only in the fixture's objects, among them the window and the stop flag. The window's log
 * and the host script's log show the order of events.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "base/Failure.h"
#include "base/Yield.h"
#include "search/SearchRun.h"
#include "support/FakeHost.h"
#include "support/FakePrompts.h"
#include "support/PlaceNamed.h"
#include "support/RecordingSink.h"

namespace {
// The window as a plain record; every change is logged.
class FakeWindow : public SearchRunWindow {
 public:
  // The caption, pointer, progress and progress text start with the idle values that a finished or
  // stopped run has to restore.
  QString buttonCaption = SearchRun::startCaption();
  int pointer = 0;
  int progress = 0;
  QString progressText = SearchRun::idleProgressText();
  QStringList files;
  bool forThis = true;
  bool forMultiple = false;
  QString text;
  QStringList termItems;
  bool caseMatters = false;
  bool inside = false;
  QStringList log;
  // Not owned; SetUp points it at the fixture's list. While it is null, clearResults() does
  // nothing, and clearing leaves no entry in the log.
  RecordingSink* results = nullptr;

  QString caption() override { return buttonCaption; }
  void setCaption(const QString& c) override {
    buttonCaption = c;
    log << "caption:" + c;
  }
  void setMousePointer(int p) override {
    pointer = p;
    log << "pointer:" + QString::number(p);
  }
  void setProgressValue(int v) override {
    progress = v;
    log << "value:" + QString::number(v);
  }
  void setProgressText(const QString& t) override {
    progressText = t;
    log << "text:" + t;
  }
  void clearResults() override {
    if (results) results->clear();
  }
  int fileCount() override { return static_cast<int>(files.size()); }
  // Counts from 1, so 0 and size + 1 both throw. A list that shrinks during a run reaches this
  // check, because the run still asks for the later numbers.
  QString file(int i) override {
    if (i < 1 || i > files.size()) throw Failure(QStringLiteral("Index out of bounds"));
    return files[i - 1];
  }
  bool searchForThis() override { return forThis; }
  bool searchForMultiple() override { return forMultiple; }
  QString searchText() override { return text; }
  QStringList terms() override { return termItems; }
  MatchOptions matching() override { return {.matchCase = caseMatters}; }
  bool searchInside() override { return inside; }
};

class SearchRunTest : public ::testing::Test {
 protected:
  FakeWindow window;
  FakeHostFactory hosts;
  FakePrompts prompts;
  RecordingSink results;
  // Kept here because it must outlive a single SearchRun: the nested click raises it through its
  // own object and the outer run sees it.
  bool stopRequested = false;
  int yields = 0;
  std::function<void(int)> atYield;  // called with the yield's number, from 1

  void SetUp() override {
    window.results = &results;
    setYieldHandler([this] {
      ++yields;
      // Logged before the callback, so whatever the callback causes comes after this entry.
      window.log << "yield";
      if (atYield) atYield(yields);
    });
  }
  // The handler captures the fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { setYieldHandler({}); }

  // A click on the start/stop button (also nested, from inside a yield).
  void click() { SearchRun(window, hosts, prompts, results, stopRequested).click(); }

  // Files /d/1.pptx ... /d/n.pptx, each with one shape "hit n".
  void addFiles(int n) {
    // Numbering from 1 matches the yield numbers: yield n belongs to /d/n.pptx.
    for (int i = 1; i <= n; ++i) {
      const QString path = QStringLiteral("/d/%1.pptx").arg(i);
      hosts.script->decks[path] = deckOf({{QStringLiteral("hit %1").arg(i)}});
      window.files << path;
    }
  }
  QStringList opened() const {
    QStringList out;
    // The script logs an opening as "open:" and the path; dropping five characters turns
    // "open:/d/1.pptx" into "/d/1.pptx".
    for (const QString& e : hosts.script->log)
      if (e.startsWith("open:")) out << e.mid(5);
    return out;
  }
  QStringList messages() const { return prompts.messages(); }
};
}  // namespace

// One of three is 33.3 and gives 33. A total of zero throws Failure, which a run meets when its
// list is emptied under it.
TEST(SearchRunHelpers, ProgressValue) {
  EXPECT_EQ(SearchRun::progressValue(1, 4), 25);
  EXPECT_EQ(SearchRun::progressValue(1, 3), 33);
  EXPECT_EQ(SearchRun::progressValue(3, 3), 100);
  EXPECT_THROW(SearchRun::progressValue(1, 0), Failure);
}

// The old row shows that results are cleared only after both checks pass. The text is valid in the
// first click, so only the missing files can stop it; in the second, blanks alone count as no
// text.
TEST_F(SearchRunTest, InputChecksStopBeforeTheRun) {
  results.append("/old.pptx", 1, "old");
  window.text = "hit";
  click();
  EXPECT_EQ(messages(), QStringList({"No files added."}));
  EXPECT_EQ(window.buttonCaption, SearchRun::startCaption());
  EXPECT_EQ(results.count(), 1) << "the results list keeps its rows";

  prompts.calls.clear();
  addFiles(1);
  window.text = "   ";
  click();
  EXPECT_EQ(messages(), QStringList({"You forgot to input search text"}));
  EXPECT_EQ(prompts.calls[0].title, "Deckscour");
  EXPECT_EQ(window.buttonCaption, SearchRun::startCaption());
  EXPECT_TRUE(opened().isEmpty());
  EXPECT_EQ(results.count(), 1);
}

TEST_F(SearchRunTest, FourFilesRunWithProgressOneYieldEachAndDone) {
  results.append("/old.pptx", 1, "old");
  addFiles(4);
  window.text = "hit";
  QStringList duringYield;
  atYield = [&](int) { duringYield << window.buttonCaption + "/" + QString::number(window.pointer); };
  click();

  EXPECT_EQ(opened(), window.files);
  // Four rows and not five: the old one was cleared when the run began.
  ASSERT_EQ(results.count(), 4);
  EXPECT_EQ(results.cell(0, 2), "hit 1");
  EXPECT_EQ(results.cell(3, 0), "/d/4.pptx");
  EXPECT_EQ(yields, 4);
  EXPECT_EQ(duringYield, QStringList(4, "Stop Searching/11"));
  // Progress is set before the yield, so it counts the file about to be searched: 100 already
  // shows while file 4 is still unopened. The start caption comes back last, after the pointer and
  // progress are reset.
  const QStringList expected = {"caption:Stop Searching",
                                "pointer:11",
                                "value:25",
                                "text:Processing: 1.pptx",
                                "yield",
                                "value:50",
                                "text:Processing: 2.pptx",
                                "yield",
                                "value:75",
                                "text:Processing: 3.pptx",
                                "yield",
                                "value:100",
                                "text:Processing: 4.pptx",
                                "yield",
                                "pointer:0",
                                "value:0",
                                "text:Progress Bar",
                                "caption:Start Searching"};
  EXPECT_EQ(window.log, expected);
  EXPECT_EQ(messages(), QStringList({"Done."}));
  EXPECT_TRUE(prompts.errorReports().isEmpty());
}

TEST_F(SearchRunTest, StopClickDuringTheThirdFileEndsTheRunAtTheNextYield) {
  addFiles(5);
  window.text = "hit";
  // The click lands while file 3 is searched, so the run sees it at the next yield.
  atYield = [&](int n) {
    // Yield 4 falls between the search of file 3 and the opening of file 4. The nested click finds
    // the stop caption and starts no run of its own, so three files are opened and three rows
    // remain.
    if (n == 4) click();
  };
  click();

  EXPECT_EQ(opened(), window.files.mid(0, 3));
  EXPECT_EQ(results.count(), 3) << "rows found so far stay";
  EXPECT_TRUE(messages().isEmpty()) << "no Done.";
  EXPECT_EQ(window.buttonCaption, SearchRun::startCaption());
  EXPECT_EQ(window.pointer, 0);
  EXPECT_EQ(window.progress, 0);
  EXPECT_EQ(window.progressText, "Progress Bar");
  // Ending the run does not lower the flag.
  EXPECT_TRUE(stopRequested);
}

TEST_F(SearchRunTest, RunningHostWarnsAndNoLeavesEverythingAsItWas) {
  results.append("/old.pptx", 1, "old");
  addFiles(2);
  window.text = "hit";
  hosts.script->running = true;
  prompts.answers = {Prompts::Answer::No};
  click();
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].buttons, Prompts::Buttons::YesNo);
  EXPECT_TRUE(prompts.calls[0].text.startsWith("PowerPoint may be open."));
  // Only the caption went over and back; with no pointer, progress or yield entry, the refused run
  // never reached its first file.
  EXPECT_EQ(window.log, QStringList({"caption:Stop Searching", "caption:Start Searching"}));
  EXPECT_EQ(results.count(), 1);
  EXPECT_TRUE(opened().isEmpty());

  prompts.calls.clear();
  prompts.answers = {Prompts::Answer::Yes};
  click();
  EXPECT_EQ(opened(), window.files);
  EXPECT_EQ(results.count(), 2) << "the old rows are cleared";
  EXPECT_EQ(messages().last(), "Done.");
}

TEST_F(SearchRunTest, ChoiceTermAndCaseAreReadAfreshForEveryFile) {
  addFiles(3);
  // Replaces the deck after addFiles(), which would otherwise overwrite it with "hit 3".
  hosts.script->decks["/d/3.pptx"] = deckOf({{QStringLiteral("alpha beta")}});
  window.text = "hit";
  window.termItems = {"alpha", "beta"};
  // File 1 matches "hit" and gives one row. File 2 holds "hit 2", which "HIT 2" misses once case
  // matters. File 3 is searched for both terms and gives two rows with the same text, told apart
  // by their term: 1 + 0 + 2 = 3.
  atYield = [&](int n) {
    if (n == 2) window.text = "HIT 2";
    if (n == 2) window.caseMatters = true;
    if (n == 3) {
      window.forThis = false;
      window.forMultiple = true;
    }
  };
  click();
  ASSERT_EQ(results.count(), 3);
  EXPECT_EQ(results.cell(0, 2), "hit 1");
  EXPECT_EQ(results.cell(1, 2), "alpha beta") << "file 2 found nothing: case now matters";
  EXPECT_EQ(results.row(1).term, "alpha");
  EXPECT_EQ(results.row(2).term, "beta");
}

// Searching inside is read afresh for every file too, and the hosts are told
// before each file's search; when the run ends they search the top level again.
TEST_F(SearchRunTest, SearchingInsideIsReadAfreshForEveryFile) {
  addFiles(3);
  for (auto& [path, deck] : hosts.script->decks)
    deck.slides[0].nested = {{1, placeNamed("group 1"), "hit inside"}};
  window.text = "hit";
  // Every deck has a nested text, but only file 2 is searched with the option on, so the rows
  // number 1 + 2 + 1 = 4.
  atYield = [&](int n) { window.inside = n == 2; };
  click();
  ASSERT_EQ(results.count(), 4);
  EXPECT_EQ(results.rows[1].text, "hit 2");
  EXPECT_EQ(results.rows[2].text, "hit inside");
  EXPECT_EQ(results.rows[2].where, "group 1");
  EXPECT_EQ(results.rows[3].text, "hit 3");
  // Three entries for the files and a last false from the end of the run.
  EXPECT_EQ(hosts.searchingInside, std::vector<bool>({false, true, false, false}));
}

// Unlike blank search text, an empty term list is not refused: the files are opened, nothing is
// found and the run ends normally.
TEST_F(SearchRunTest, MultipleTermsWithAnEmptyListGoesThroughEveryFile) {
  addFiles(2);
  window.forThis = false;
  window.forMultiple = true;
  click();
  EXPECT_EQ(opened(), window.files);
  EXPECT_EQ(results.count(), 0);
  EXPECT_EQ(messages(), QStringList({"Done."}));
}

TEST_F(SearchRunTest, ListEmptiedDuringTheRunIsReportedAndTheRunEnds) {
  addFiles(2);
  window.text = "hit";
  // The path of file 1 was read before this yield, so that file is still searched. For file 2 the
  // run keeps its old bound: reading the path fails on the empty list, then the progress divides
  // by a count of zero. Each failure is reported and the run goes on to its end.
  atYield = [&](int n) {
    if (n == 1) window.files.clear();
  };
  click();
  // Captures the message and the reported line number. A report of another form would leave both
  // captures empty and show up as "@" in the comparison.
  static const QRegularExpression at(
      QStringLiteral("^(.*)\r\nin Deckscour2021/08/31.Form1.PushButton7_Click at line (\\d+)\r"));
  QStringList reports;
  for (const QString& r : prompts.errorReports()) {
    const auto m = at.match(r);
    reports << m.captured(1) + "@" + m.captured(2);
  }
  EXPECT_EQ(reports, QStringList({"Index out of bounds@136", "Division by zero@138"}));
  EXPECT_EQ(opened(), QStringList({"/d/1.pptx"})) << "a path that could not be read is not searched";
  EXPECT_EQ(messages().last(), "Done.");
  EXPECT_EQ(window.buttonCaption, SearchRun::startCaption());
}
