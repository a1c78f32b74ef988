/*
 * Runs PPTSearch and PPTSearchCombo against a fake host that logs each call and can be told which
 * step should fail. The tests compare three records of a search: the rows in the sink, the host's
 * log, and the statement numbers in the error reports. A failed step is reported and the search
 * carries on as far as it can, so one fault can bring several reports. Each of the two procedures
 * has its own numbering.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "base/Failure.h"
#include "search/PowerPoint1.h"
#include "support/FakeHost.h"
#include "support/FakePrompts.h"
#include "support/RecordingSink.h"

namespace {
// Used both as the key in the host's script and as the path to search; the fake host finds the
// deck only if the two are equal.
const QString deckPath = QStringLiteral("/decks/one.pptx");

// "file|slide|text" for every row.
QStringList rowsOf(const RecordingSink& results) {
  QStringList out;
  for (int r = 0; r < results.count(); ++r)
    out << results.cell(r, 0) + "|" + results.cell(r, 1) + "|" + results.cell(r, 2);
  return out;
}

// The statement numbers of the error reports, in order.
std::vector<int> reportedLines(const FakePrompts& prompts, const QString& procedure) {
  // Returns one number per report, in order, so that a test can compare the whole sequence of
  // failures at once.
  std::vector<int> lines;
  // The number must be followed by a carriage return. A report without such a number adds 0, which
  // then shows up as a difference in the list.
  static const QRegularExpression at(QStringLiteral("at line (\\d+)\r"));
  for (const QString& report : prompts.errorReports()) {
    // The " at line" after the name matters: without it a report from PPTSearchCombo would also
    // pass as one from PPTSearch.
    EXPECT_TRUE(
        report.contains(QStringLiteral("in Deckscour2021/08/31.PowerPoint1.") + procedure + " at line"))
        << report.toStdString();
    lines.push_back(at.match(report).captured(1).toInt());
  }
  return lines;
}

QStringList logWith(const FakeHostScript& script, const QString& prefix) {
  QStringList out;
  for (const QString& entry : script.log)
    if (entry.startsWith(prefix)) out << entry;
  return out;
}

// Holds a search context together with the fakes it refers to, which are declared first so that
// they outlive it.
class PowerPoint1Test : public ::testing::Test {
 protected:
  FakeHostFactory hosts;
  FakePrompts prompts;
  RecordingSink results;
  bool matchCase = false;
  int matchCaseReads = 0;
  // The options come from a callback, so a test can change matchCase between searches and count
  // how often the search asks for them.
  SearchContext context{hosts, prompts, results, [this] {
                          ++matchCaseReads;
                          return MatchOptions{.matchCase = matchCase};
                        }};

  // Looked up anew at each call because a test may put a new script in place; a reference kept
  // from before would then be stale.
  FakeHostScript& script() { return *hosts.script; }
  void addDeck(const Deck& deck, const QString& path = deckPath) { script().decks[path] = deck; }
  // Replaces the deck at deckPath with one of a single shape. Rows add up in the sink, so a caller
  // that runs it repeatedly must clear the results first.
  QStringList searchOneShape(const QString& text, const QString& term) {
    addDeck(deckOf({{text}}));
    PPTSearch(context, deckPath, term);
    return rowsOf(results);
  }
};
}  // namespace

TEST_F(PowerPoint1Test, WalksTheHostInOrderAndListsRowsBySlideShapeAndOccurrence) {
  // Covers the kinds of shape a walk meets: with text, with empty text and, added below, without a
  // text frame. The second slide has no shapes at all.
  Deck deck = deckOf({{QStringLiteral("Training path\rday one"), QString(), QStringLiteral("no path here")},
                      {},
                      {QStringLiteral("path, path")}});
  deck.slides[0].shapes.push_back(Shape{false, QStringLiteral("path in a picture"), false, {}});
  addDeck(deck);

  PPTSearch(context, deckPath, QStringLiteral("path"));

  EXPECT_EQ(rowsOf(results),
            QStringList({deckPath + "|1|Training path\rday one", deckPath + "|1|no path here",
                         deckPath + "|3|path, path", deckPath + "|3|path, path"}));
  // The last number of a find is where the previous hit ended, 0 at first. "path" takes units 10
  // to 13 of the first text, so the next find starts after 13. In "path, path" the second hit ends
  // the text, so no third find follows.
  const QStringList expectedLog = {"create",
                                   "attach",
                                   "setVisible:true",
                                   "open:" + deckPath,
                                   "slideCount",
                                   "shapeCount:1",
                                   "hasTextFrame:1,1",
                                   "textRange:1,1",
                                   "find:1,1,path,0",
                                   "find:1,1,path,13",
                                   "hasTextFrame:1,2",
                                   "textRange:1,2",  // empty text: no search
                                   "hasTextFrame:1,3",
                                   "textRange:1,3",
                                   "find:1,3,path,0",
                                   "find:1,3,path,7",
                                   "hasTextFrame:1,4",  // no text frame
                                   "shapeCount:2",
                                   "shapeCount:3",
                                   "hasTextFrame:3,1",
                                   "textRange:3,1",
                                   "find:3,1,path,0",
                                   "find:3,1,path,4",
                                   "quit"};
  EXPECT_EQ(script().log, expectedLog);
  EXPECT_TRUE(prompts.calls.empty());
  // Six finds, so six reads: the options are not fetched once and kept for the whole search.
  EXPECT_EQ(matchCaseReads, logWith(script(), "find:").size()) << "match case is read at every find";
}

TEST_F(PowerPoint1Test, FindRules) {
  struct Case {
    const char* text;
    const char* term;
    bool matchCase;
    int rows;
  };
  const Case cases[] = {
      {"abab", "ab", false, 2},            // forward, every occurrence
      {"aaa", "aa", false, 1},             // no overlap
      {"x ab x ab x ab", "ab", false, 3},  // three identical rows
      {"the end", "end", false, 1},        // an occurrence on the last character ends the shape
      {"cab", " ab", false, 0},            // blanks in the term are kept
      {"c ab", " ab", false, 1},
      {"Alpha", "alpha", true, 0},  // match case
      {"Alpha", "alpha", false, 1},
      {"ALPHA alpha", "alpha", true, 1},
      {"abc", "", false, 0},  // an empty term finds nothing
  };
  for (const Case& c : cases) {
    // All cases share one fixture, so rows and log must be emptied or a case would count those of
    // the one before.
    results.clear();
    script().log.clear();
    matchCase = c.matchCase;
    const QStringList rows = searchOneShape(QString::fromUtf8(c.text), QString::fromUtf8(c.term));
    EXPECT_EQ(rows.size(), c.rows) << c.text << " / " << c.term;
    for (const QString& row : rows) EXPECT_EQ(row, deckPath + "|1|" + QString::fromUtf8(c.text));
  }
  // After an occurrence on the last character there is no further search.
  results.clear();
  script().log.clear();
  searchOneShape(QStringLiteral("the end"), QStringLiteral("end"));
  // The hit covers units 5 to 7 of 7, so nothing is left to search and a second find would be a
  // wasted call.
  EXPECT_EQ(logWith(script(), "find:"), QStringList({"find:1,1,end,0"}));
}

TEST_F(PowerPoint1Test, DeckWithoutSlidesOrTextAddsNothingAndStillQuits) {
  // The first deck has no slides; the second has a slide without shapes and one whose only text is
  // empty.
  for (const Deck& deck : {deckOf({}), deckOf({{}, {QString()}})}) {
    script().log.clear();
    addDeck(deck);
    PPTSearch(context, deckPath, QStringLiteral("x"));
    EXPECT_EQ(results.count(), 0);
    EXPECT_TRUE(logWith(script(), "find").isEmpty());
    EXPECT_EQ(script().log.last(), "quit");
  }
  EXPECT_TRUE(prompts.calls.empty());
}

// Each case makes one step fail and lists the reports, the rows that are still found, and whether
// the host is told to quit in the end.
TEST_F(PowerPoint1Test, EachFailureIsReportedAndTheSearchEndsWithQuit) {
  struct Case {
    const char* failing;
    bool running;
    std::vector<int> lines;
    int rows;
    bool quits;
  };
  // With "create" failing and no running host, each later step fails too, which gives the whole
  // chain from 100 to 140. With a host already running only 100 is reported, because attaching
  // then succeeds.
  const Case cases[] = {
      {"open", false, {106, 108}, 0, true},  // a file that cannot be opened: no slide count, no walk
      {"create", false, {100, 102, 104, 106, 108, 140}, 0, false},  // nothing to attach to
      {"create", true, {100}, 2, true},                             // the running host is used
      {"attach", false, {102, 104, 106, 108, 140}, 0, false},
      {"setVisible", false, {104}, 2, true},
      {"slideCount", false, {108}, 0, true},
      {"shapeCount", false, {110, 110}, 0, true},  // once per slide
      // taken as having a text frame: the picture's text range then fails
      {"hasTextFrame", false, {112, 112, 112, 112, 114}, 2, true},
      {"textRange", false, {114, 114, 114}, 0, true},
      {"find", false, {120, 120, 120}, 0, true},
      {"quit", false, {140}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    results.clear();
    prompts.calls.clear();
    // A new script drops the log, the decks and the failing step of the previous case, so the deck
    // has to be added again each time.
    hosts.script = std::make_shared<FakeHostScript>();
    // Three shapes with text and, below, a picture: a failing text frame check is reported four
    // times, but a failing text range or find three times. "alpha" occurs in two of them, hence
    // the 2 rows where the search survives.
    addDeck(deckOf({{QStringLiteral("alpha")}, {QStringLiteral("beta"), QStringLiteral("alpha")}}));
    Shape picture{false, QString(), false, {}};
    script().decks[deckPath].slides[1].shapes.push_back(picture);
    script().failing.insert(QString::fromLatin1(c.failing));
    script().running = c.running;

    PPTSearch(context, deckPath, QStringLiteral("alpha"));

    EXPECT_EQ(reportedLines(prompts, "PPTSearch"), c.lines);
    EXPECT_EQ(results.count(), c.rows);
    // The call is logged even when quitting itself fails, so that case expects true as well.
    EXPECT_EQ(script().log.last() == "quit", c.quits);
  }
}

namespace {
// A host whose repeat searches (After > 0) fail, or never move forward.
class StubbornHost : public FakeHost {
 public:
  StubbornHost(std::shared_ptr<FakeHostScript> script, bool failRepeats)
      : FakeHost(std::move(script)), m_failRepeats(failRepeats) {}
  // Searches from the start whatever position is asked for, so a repeat find returns the hit the
  // search already has.
  std::optional<FoundRange> find(int slide, int shape, const TermMatcher& what, int after) override {
    auto found = FakeHost::find(slide, shape, what, 0);
    // Thrown only for a repeat, so the first hit of a shape is still found and listed.
    if (after > 0 && m_failRepeats) throw Failure(QStringLiteral("Find failed"));
    return found;  // always the first occurrence
  }

 private:
  bool m_failRepeats;
};

class StubbornFactory : public FakeHostFactory {
 public:
  bool failRepeats = true;
  std::unique_ptr<PresentationHost> create() override {
    // Called for what it does to the script; the host it returns is dropped, and the stubborn one
    // below works on the same script.
    FakeHostFactory::create();
    return std::make_unique<StubbornHost>(script, failRepeats);
  }
};
}  // namespace

TEST(PowerPoint1RepeatSearch, AFailingOrStuckRepeatSearchEndsTheShapeOnce) {
  // Both ways must end the shape. If the search did not notice that a hit fails to move forward,
  // the second round would never finish.
  for (bool failRepeats : {true, false}) {
    StubbornFactory hosts;
    hosts.failRepeats = failRepeats;
    FakePrompts prompts;
    RecordingSink results;
    SearchContext context{hosts, prompts, results, [] { return MatchOptions{}; }};
    hosts.script->decks[deckPath] = deckOf({{QStringLiteral("ab ab ab"), QStringLiteral("ab ab")}});

    PPTSearch(context, deckPath, QStringLiteral("ab"));
    EXPECT_EQ(results.count(), 2) << "one row per shape, then the shape is done";
    // A failing repeat is reported once per shape. A stuck one raises no error, so it ends the
    // shape without a report.
    EXPECT_EQ(reportedLines(prompts, "PPTSearch"),
              failRepeats ? std::vector<int>({134, 134}) : std::vector<int>());
    EXPECT_EQ(hosts.script->log.last(), "quit");

    prompts.calls.clear();
    results.clear();
    // Both terms occur in both texts, and no first hit reaches the end, so each of the four pairs
    // tries one repeat. That gives four rows and, when repeats fail, four reports.
    PPTSearchCombo(context, deckPath, {QStringLiteral("ab"), QStringLiteral("b a")});
    EXPECT_EQ(results.count(), 4) << "the next term is still searched";
    EXPECT_EQ(reportedLines(prompts, "PPTSearchCombo"),
              failRepeats ? std::vector<int>({140, 140, 140, 140}) : std::vector<int>());
  }
}

TEST_F(PowerPoint1Test, TermListGivesEachTermsRowsInListOrder) {
  addDeck(deckOf({{QStringLiteral("beta alpha beta"), QStringLiteral("gamma")}}));
  PPTSearchCombo(context, deckPath, {QStringLiteral("alpha"), QStringLiteral("beta")});
  const QString row = deckPath + "|1|beta alpha beta";
  EXPECT_EQ(rowsOf(results), QStringList({row, row, row}));
  EXPECT_EQ(results.row(0).term, "alpha");
  EXPECT_EQ(results.row(1).term, "beta");
  // Each shape is searched for the whole list before the next shape. "alpha" ends at 10 and is
  // tried once more; the second "beta" ends the text, so there is no find after it.
  EXPECT_EQ(logWith(script(), "find:"),
            QStringList({"find:1,1,alpha,0", "find:1,1,alpha,10", "find:1,1,beta,0", "find:1,1,beta,4",
                         "find:1,2,alpha,0", "find:1,2,beta,0"}));
  EXPECT_EQ(script().log.last(), "quit");

  // A separator inside an item is part of the term; identical items report twice.
  results.clear();
  addDeck(deckOf({{QStringLiteral("a,b and a")}}));
  // The list is not joined and split again on the way, so the comma stays part of the term.
  PPTSearchCombo(context, deckPath, {QStringLiteral("a,b"), QStringLiteral("a,b")});
  EXPECT_EQ(results.count(), 2);
}

TEST_F(PowerPoint1Test, EmptyTermListStillOpensAndQuits) {
  addDeck(deckOf({{QStringLiteral("alpha")}}));
  PPTSearchCombo(context, deckPath, {});
  EXPECT_EQ(results.count(), 0);
  EXPECT_TRUE(logWith(script(), "find").isEmpty());
  // The file is opened before the terms matter, so even an empty list goes through the full open
  // and quit.
  EXPECT_TRUE(script().log.contains("open:" + deckPath));
  EXPECT_EQ(script().log.last(), "quit");
}

TEST_F(PowerPoint1Test, TermListFailuresUseItsOwnStatementNumbers) {
  addDeck(deckOf({{QStringLiteral("alpha")}}));
  script().failing = {"find", "quit"};
  PPTSearchCombo(context, deckPath, {QStringLiteral("alpha"), QStringLiteral("beta")});
  // One shape and two terms give two failed finds, since a failure in one term does not skip the
  // next. Then quitting fails.
  EXPECT_EQ(reportedLines(prompts, "PPTSearchCombo"), std::vector<int>({126, 126, 148}));

  prompts.calls.clear();
  script().failing = {"open"};
  PPTSearchCombo(context, deckPath, {QStringLiteral("alpha")});
  // A file that did not open also has no slide count, so two reports follow from one fault, and no
  // shape is visited.
  EXPECT_EQ(reportedLines(prompts, "PPTSearchCombo"), std::vector<int>({106, 108}));
}
