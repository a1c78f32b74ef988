/*
 * Each deck is searched twice, once straight from memory and once by PPTSearchCombo walking it
 * through a fake host, and the two row lists must be equal before a test looks at the rows. The
 * table cases reduce a row to its start and length within one text. The loop tests use whole decks
 * to fix the order of rows and which texts are searched. Starts count from 1 and, like lengths,
 * are in UTF-16 units.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "search/DeckSearch.h"
#include "search/PowerPoint1.h"
#include "support/FakeHost.h"
#include "support/FakePrompts.h"
#include "support/PlaceNamed.h"
#include "support/RecordingSink.h"

namespace {

using RowFields = std::tuple<QString, int, int, QString, QString, int, int, QString, bool>;
// Copies each row into a tuple because tuples compare field by field with ==, so one EXPECT_EQ
// covers two whole lists, their order included. The values must go in the order RowFields declares
// them.
std::vector<RowFields> fieldsOf(const RecordingSink& sink) {
  std::vector<RowFields> out;
  for (const RecordingSink::Row& r : sink.rows)
    out.emplace_back(r.file, r.slide, r.shape, r.text, r.where, r.start, r.length, r.term, r.matchCase);
  return out;
}

// Every occurrence a search hands on, for a deck already read, as the command
// line searches it; the window's search, walking the same deck through a
// host, must hand on the very same.
RecordingSink searchDeck(const Deck& deck, const QStringList& terms, bool matchCase, bool inside = false) {
  // Both runs need the same path: the fake host looks the deck up by it, and the file is one of
  // the compared fields.
  const QString path = QStringLiteral("/deck.pptx");
  const MatchOptions options{.matchCase = matchCase};
  RecordingSink sink;
  searchDeck(deck, path, termMatchers(terms, options), inside, sink);

  // The second run gets its own copy of the deck through the script, and its own sink, so its rows
  // cannot mix with those of the first.
  FakeHostFactory hosts;
  hosts.script->decks[path] = deck;
  FakePrompts prompts;
  RecordingSink walked;
  PPTSearchCombo(SearchContext{hosts, prompts, walked, [options] { return options; }, inside}, path, terms);
  // The walk reports a failed step through the prompts, so a call here means that the host walk
  // stumbled even if the rows happen to agree.
  EXPECT_TRUE(prompts.calls.empty());
  EXPECT_EQ(fieldsOf(walked), fieldsOf(sink)) << "the window's search lists the same";
  // Either list would do once they are equal. A difference is a non-fatal failure, so the caller's
  // own checks still run on these rows.
  return sink;
}

// Every occurrence in one text as (start, length), the way a search walks a shape.
std::vector<std::pair<int, int>> occurrences(const QString& text, const QString& term, bool matchCase) {
  Deck deck;
  // One slide with one shape. The leading true gives the shape a text frame; without it the text
  // would not be searched.
  deck.slides.push_back({{Shape{true, text, false, {}}}, {}, {}});
  std::vector<std::pair<int, int>> out;
  // The loop binds to a member of the returned sink, which keeps the whole temporary alive until
  // the loop ends.
  for (const RecordingSink::Row& o : searchDeck(deck, {term}, matchCase).rows)
    out.emplace_back(o.start, o.length);
  return out;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct FindCase {
  const char* name;
  QString text;
  QString term;
  bool matchCase;
  // Start and length of each hit in text order: "go" in "go go go" gives {1, 2}, {4, 2}, {7, 2}.
  std::vector<std::pair<int, int>> expected;
};

class FindRules : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindRules, FindsEveryOccurrenceForwardWithoutOverlap) {
  // After a hit the search goes on behind its last unit. In "aaa" the term "aa" takes units 1 and
  // 2, and the single "a" left cannot match, so there is one hit, not two.
  const FindCase& c = GetParam();
  EXPECT_EQ(occurrences(c.text, c.term, c.matchCase), c.expected);
}

using P = std::vector<std::pair<int, int>>;
// Some starts need counting. An emoji takes two units, so in the emoji case "x" is unit 3 and the
// second emoji starts at 4. In the block case 13 fillers put "NeedLe" at 14 to 19, and 9 more put
// "needle" at 29. With match case on, only the latter remains.
INSTANTIATE_TEST_SUITE_P(
    Table, FindRules,
    ::testing::Values(
        FindCase{"ThreeTimes", "go go go", "go", false, P{{1, 2}, {4, 2}, {7, 2}}},
        FindCase{"AbabGivesTwo", "abab", "ab", false, P{{1, 2}, {3, 2}}},
        FindCase{"AaaGivesOne", "aaa", "aa", false, P{{1, 2}}},
        FindCase{"EndsOnTheLastCharacter", "xyab", "ab", false, P{{3, 2}}},
        FindCase{"WholeText", "ab", "ab", false, P{{1, 2}}},
        FindCase{"IgnoreCase", "Alpha ALPHA alpha", "alpha", false, P{{1, 5}, {7, 5}, {13, 5}}},
        FindCase{"MatchCase", "Alpha ALPHA alpha", "ALPHA", true, P{{7, 5}}},
        FindCase{"UmlautIgnoreCase", QStringLiteral("ÄPFEL äpfel"), QStringLiteral("äpfel"), false,
                 P{{1, 5}, {7, 5}}},
        FindCase{"UmlautMatchCase", QStringLiteral("ÄPFEL äpfel"), QStringLiteral("Äpfel"), true, P{}},
        FindCase{"SigmaInAllItsForms", QStringLiteral("ΣΊΣΥΦΟΣ"), QStringLiteral("σίσυφος"), false,
                 P{{1, 7}}},
        FindCase{"BlanksInTheTermCount", "a a  a", " a", false, P{{2, 2}, {5, 2}}},
        FindCase{"TrailingBlank", "ab ab", "ab ", false, P{{1, 3}}},
        FindCase{"EmptyTermFindsNothing", "abc", "", false, P{}},
        FindCase{"LongerThanText", "ab", "abc", false, P{}},
        FindCase{"PositionsCountUtf16Units", QStringLiteral("😀x😀"), QStringLiteral("😀"), false,
                 P{{1, 2}, {4, 2}}},
        // Letters outside ASCII whose folding is an ASCII letter.
        FindCase{"KelvinSignIsK", QStringLiteral("ok \u212A"), "K", false, P{{2, 1}, {4, 1}}},
        FindCase{"KelvinSignInTheTerm", "OK ok", QStringLiteral("o\u212A"), false, P{{1, 2}, {4, 2}}},
        FindCase{"LongSIsS", QStringLiteral("\u017Fs S"), "ss", false, P{{1, 2}}},
        FindCase{"AsciiAfterOtherText", QStringLiteral("\u00C4 ab AB"), "Ab", false, P{{3, 2}, {6, 2}}},
        FindCase{"MatchCaseOutsideAscii", QStringLiteral("\u00E4\u00C4\u00E4"), QStringLiteral("\u00C4"),
                 true, P{{2, 1}}},
        FindCase{"LongTextAcrossBlocks", QString(13, u'x') + "NeedLe" + QString(9, u'x') + "needle", "needle",
                 false, P{{14, 6}, {29, 6}}},
        // Candidates are found by their first and last units: a text with both but another middle.
        FindCase{"FirstAndLastWithAnotherMiddle", QString(10, u'x') + "tXt tat TAT", "tat", false,
                 P{{15, 3}, {19, 3}}},
        FindCase{"EndsOnTheLastUnitOfABlock", "abcdefghij", "hij", true, P{{8, 3}}},
        FindCase{"LongTextMatchCase", QString(13, u'x') + "NeedLe" + QString(9, u'x') + "needle", "needle",
                 true, P{{29, 6}}},
        FindCase{"LongTextWithOneLetterOutsideAscii",
                 QString(20, u'x') + QStringLiteral("\u212A") + QString(20, u'x') + "k", "K", false,
                 P{{21, 1}, {42, 1}}},
        FindCase{"LineBreaksAreCharacters",
                 "a\rb\x0B"
                 "c",
                 "b\x0B"
                 "c",
                 false, P{{3, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// "alpha" is listed twice on purpose: a repeated term is searched again in its own turn, not
// merged with the first.
TEST(SearchLoop, RowsComeBySlideShapeTermOccurrence) {
  Deck deck;
  deck.slides.resize(2);
  // Shape 2 has no text frame and shape 3 has no text, so neither gives a row, but both still
  // count: the next hit is in shape 4, not 2.
  deck.slides[0].shapes = {Shape{true, "beta alpha beta", false, {}}, Shape{false, "alpha", false, {}},
                           Shape{true, "", false, {}}, Shape{true, "alpha", false, {}}};
  deck.slides[1].shapes = {Shape{true, "ALPHA", false, {}}};
  std::vector<std::tuple<int, int, QString, int>> rows;
  const RecordingSink found = searchDeck(deck, {"alpha", "beta", "alpha"}, false);
  for (const RecordingSink::Row& o : found.rows) rows.emplace_back(o.slide, o.shape, o.text, o.start);
  const qint64 count = found.count();
  // For shape 1 the term order wins over the text order: "alpha" at 6 comes first, then "beta" at
  // 1 and 12, then the second "alpha" at 6 again.
  const std::vector<std::tuple<int, int, QString, int>> expected{{1, 1, "beta alpha beta", 6},
                                                                 {1, 1, "beta alpha beta", 1},
                                                                 {1, 1, "beta alpha beta", 12},
                                                                 {1, 1, "beta alpha beta", 6},
                                                                 {1, 4, "alpha", 1},
                                                                 {1, 4, "alpha", 1},
                                                                 {2, 1, "ALPHA", 1},
                                                                 {2, 1, "ALPHA", 1}};
  EXPECT_EQ(rows, expected);
  // Four rows from shape 1, two from shape 4 and two from the second slide.
  EXPECT_EQ(count, 8);
  // No terms, or no slides, is a normal search with no rows. The helper also checks that the host
  // walk raises no prompt for it.
  EXPECT_EQ(searchDeck(deck, {}, false).count(), 0);
  EXPECT_EQ(searchDeck(Deck{}, {"alpha"}, false).count(), 0);
}

TEST(SearchLoop, SearchingInsideGivesInnerTextsAfterTheirShapeAndTheNotesLast) {
  Deck deck;
  deck.slides.resize(1);
  // Shape 1 has no text frame of its own, yet the texts nested in it must be found.
  deck.slides[0].shapes = {Shape{false, "", false, {}}, Shape{true, "alpha", false, {}}};
  // The first number is the shape the inner text belongs to. The notes belong to none and carry 0,
  // but their row still comes last.
  deck.slides[0].nested = {{1, placeNamed("group 1"), "alpha in a group"},
                           {1, placeNamed("group 2 table r1c1"), "beta alpha"},
                           {2, placeNamed("table r1c1"), ""},
                           {0, SlidePlace::notes(), "alpha notes"}};
  std::vector<std::tuple<int, QString, int>> rows;
  for (const RecordingSink::Row& o : searchDeck(deck, {"alpha"}, false, true).rows)
    rows.emplace_back(o.shape, o.where, o.start);
  // The empty table cell adds no row, and shape 2's own text has an empty place name. In "beta
  // alpha" the hit starts at 6.
  const std::vector<std::tuple<int, QString, int>> expected{
      {1, "group 1", 1}, {1, "group 2 table r1c1", 6}, {2, "", 1}, {0, "notes", 1}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(searchDeck(deck, {"alpha"}, false, false).count(), 1) << "only top-level text frames otherwise";
}

}  // namespace
