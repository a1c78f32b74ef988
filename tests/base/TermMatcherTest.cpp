#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <utility>
#include <vector>

#include "base/Failure.h"
#include "base/MatchLiterals.h"
#include "base/TermMatcher.h"
#include "base/TextFind.h"

namespace {

MatchOptions options(const char* flags) {
  MatchOptions o;
  const QString f = QString::fromLatin1(flags);
  o.matchCase = f.contains(u'c');
  o.wholeWords = f.contains(u'w');
  o.loose = f.contains(u'l');
  o.regex = f.contains(u'r');
  return o;
}

// Every occurrence, as a search walks them: each after the last character of the one before.
std::vector<std::pair<int, int>> occurrences(const QString& text, const QString& term,
                                             const MatchOptions& o) {
  const TermMatcher matcher(term, o);
  std::vector<std::pair<int, int>> all;
  int after = 0;
  while (const std::optional<FoundRange> found = matcher.findAfter(text, after)) {
    all.emplace_back(found->start, found->length);
    after = found->start + found->length - 1;
  }
  return all;
}

struct Case {
  const char* text;
  const char* term;
  const char* flags;                          // c match case, w whole words, l loose, r regular expression
  std::vector<std::pair<int, int>> expected;  // 1-based start and length in UTF-16 units of the text
};

}  // namespace

// Each option alone and together, over the characters that real decks hold:
// accents precomposed and combining, typographic quotes and dashes, no-break
// spaces, ligatures, full-width letters, soft hyphens, sharp s, CJK, Arabic.
TEST(TermMatcher, FindsWhatEachOptionDefines) {
  const std::vector<Case> cases = {
      // Plain: a substring, case ignored unless asked.
      {"Cat concatenate", "cat", "", {{1, 3}, {8, 3}}},
      {"Cat concatenate", "cat", "c", {{8, 3}}},
      {"Café", "cafe", "", {}},
      // Whole words: letters, digits, marks and underscore are word characters.
      {"cat concatenate cat_ cat. 2cat (cat)", "cat", "w", {{1, 3}, {22, 3}, {33, 3}}},
      {"aaa aa", "aa", "w", {{5, 2}}},  // a candidate that fails does not hide one inside it
      {"ab-ab", "ab", "w", {{1, 2}, {4, 2}}},
      {"cafe\u0301 cafe", "cafe", "w", {{7, 4}}},  // a combining mark continues the word
      {"\u00e9t\u00e9 \u00e9t\u00e9s", "\u00e9t\u00e9", "w", {{1, 3}}},
      {"x\U0001D400cat cat", "cat", "w", {{8, 3}}},  // a letter beyond the BMP before it
      {"\u6771\u4eac \u6771\u4eac\u90fd", "\u6771\u4eac", "w", {{1, 2}}},
      {"Cat cat", "cat", "wc", {{5, 3}}},
      // Loose: accents precomposed and combining, both ways.
      {"Caf\u00e9 cafe\u0301s CAFE", "cafe", "l", {{1, 4}, {6, 5}, {13, 4}}},
      {"cafe", "caf\u00e9", "l", {{1, 4}}},
      {"cafe\u0301", "caf\u00e9", "l", {{1, 5}}},
      // Typographic quotes, primes, dashes, minus and spaces.
      {"it\u2019s \u201cquoted\u201d \u2014 5\u2032 \u22123", "it's \"quoted\" - 5' -3", "l", {{1, 21}}},
      {"a\u00a0b a\u202fb a\u3000b a\u2009b", "a b", "l", {{1, 3}, {5, 3}, {9, 3}, {13, 3}}},
      {"it's", "it\u2019s", "l", {{1, 4}}},
      // Ligatures and full-width letters: whole original characters only.
      {"\ufb01sh \ufb01", "fi", "l", {{1, 1}, {5, 1}}},
      {"\ufb01sh", "f", "l", {}},
      {"\ufb01sh", "fish", "lw", {{1, 3}}},
      {"\uff26\uff35\uff2c\uff2c full", "full", "l", {{1, 4}, {6, 4}}},
      // Soft hyphens and zero-width characters vanish, inside and around words.
      {"in\u00adformation", "information", "l", {{1, 12}}},
      {"in\u00adformation in", "in", "lw", {{14, 2}}},
      {"zero\u200bwidth", "zerowidth", "l", {{1, 10}}},
      // Sharp s folds to ss, unless case is to match.
      {"Stra\u00dfe STRASSE strasse", "strasse", "l", {{1, 6}, {8, 7}, {16, 7}}},
      {"Stra\u00dfe", "STRASSE", "l", {{1, 6}}},
      {"Stra\u00dfe", "s", "l", {{1, 1}}},  // half of a sharp s is not a whole character
      {"Stra\u00dfe strasse", "strasse", "lc", {{8, 7}}},
      {"Caf\u00e9 CAFE", "Cafe", "lc", {{1, 4}}},
      // CJK and Arabic, with the Arabic vowel marks ignored.
      {"\u6771\u4eac\u90fd \u6771\u4eac", "\u6771\u4eac", "l", {{1, 2}, {5, 2}}},
      {"\u0643\u064e\u062a\u064e\u0628\u064e \u0643\u062a\u0628",
       "\u0643\u062a\u0628",
       "l",
       {{1, 6}, {8, 3}}},
      {"\u0643\u064e\u062a\u064e\u0628\u064e \u0643\u062a\u0628",
       "\u0643\u062a\u0628",
       "lw",
       {{1, 6}, {8, 3}}},
      {"\u0643\u062a\u0628", "\u0643\u062a\u0628", "", {{1, 3}}},
      // Regular expressions: non-empty matches, left to right, case ignored unless asked.
      {"abc123 x9 7", "\\d+", "r", {{4, 3}, {9, 1}, {11, 1}}},
      {"Part A12, part b7", "part [a-z]\\d+", "r", {{1, 8}, {11, 7}}},
      {"Part A12, part b7", "part [a-z]\\d+", "rc", {{11, 7}}},
      {"abc", "x*", "r", {}},
      {"a,b", "\\b", "r", {}},
      {"foo foobar barfoo", "foo\\w*", "rw", {{1, 3}, {5, 6}}},
      {"cat concat", "c.t", "rw", {{1, 3}}},
      {"caf\u00e9s", "\\w+", "r", {{1, 5}}},  // \w by Unicode properties
      {"Caf\u00e9 cafe\u0301", "caf\u00e9", "rl", {{1, 4}, {6, 5}}},
      {"Caf\u00e9 cafe\u0301 cafes", "caf\u00e9\\b", "rlw", {{1, 4}, {6, 5}}},
      {"Stra\u00dfe", "stra(ss|x)e", "rl", {{1, 6}}},
      {"x \U0001F600\U0001F600 y", "\U0001F600", "r", {{3, 2}, {5, 2}}},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text), term = QString::fromUtf8(c.term);
    EXPECT_EQ(occurrences(text, term, options(c.flags)), c.expected)
        << c.text << " / " << c.term << " [" << c.flags << "]";
  }
}

// With every option off the matcher is findInText itself, and whole words
// and loose matching on ASCII texts agree with simple definitions, from
// random places in random texts.
TEST(TermMatcher, AgreesWithPlainFindAndSimpleDefinitions) {
  const QString letters = QStringLiteral("aAbB _-\u00e9\u212A");
  QRandomGenerator random(5);
  for (int round = 0; round < 3000; ++round) {
    QString text, term;
    for (int i = random.bounded(30); i > 0; --i) text += letters[random.bounded(int(letters.size()))];
    for (int i = 1 + random.bounded(3); i > 0; --i) term += letters[random.bounded(6)];
    const int after = random.bounded(int(text.size()) + 1);
    for (const bool matchCase : {false, true}) {
      MatchOptions o;
      o.matchCase = matchCase;
      const auto plain = TermMatcher(term, o).findAfter(text, after);
      const auto expected = findInText(text, term, matchCase, after);
      ASSERT_EQ(plain.has_value(), expected.has_value());
      if (plain) {
        EXPECT_EQ(plain->start, expected->start);
      }
      // Whole words: the first occurrence from `after` whose neighbours are not word characters.
      o.wholeWords = true;
      std::optional<int> word;
      const auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
      int from = after;
      while (const auto f = findInText(text, term, matchCase, from)) {
        const int s = f->start - 1, e = s + f->length;
        if ((s == 0 || !isWord(text[s - 1])) && (e == text.size() || !isWord(text[e]))) {
          word = f->start;
          break;
        }
        from = f->start;
      }
      const auto w = TermMatcher(term, o).findAfter(text, after);
      EXPECT_EQ(w ? std::optional<int>(w->start) : std::nullopt, word)
          << text.toStdString() << " / " << term.toStdString();
    }
  }
}

// An occurrence found in the loose form is given in the original text, and
// never as part of a character: the range always starts and ends on
// character boundaries and its loose form is the term's.
TEST(TermMatcher, LooseOccurrencesCoverWholeOriginalCharacters) {
  const QStringList pieces = {"a",      "e", "\u00e9", "e\u0301", "\u00ad", "\ufb01", "f",          "i",
                              "\u00df", "s", " ",      "\u00a0",  "\u2019", "'",      "\U0001D400", "A"};
  QRandomGenerator random(3);
  for (int round = 0; round < 2000; ++round) {
    QString text, term;
    for (int i = random.bounded(16); i > 0; --i) text += pieces[random.bounded(int(pieces.size()))];
    for (int i = 1 + random.bounded(3); i > 0; --i) term += pieces[random.bounded(int(pieces.size()))];
    const TermMatcher matcher(term, options("l"));
    int after = 0;
    while (const auto f = matcher.findAfter(text, after)) {
      const QString found = text.mid(f->start - 1, f->length);
      EXPECT_FALSE(found.front().isLowSurrogate() || found.back().isHighSurrogate());
      EXPECT_EQ(TermMatcher(term, options("l")).findAfter(found, 0)->start, 1)
          << text.toStdString() << " / " << term.toStdString();
      ASSERT_GT(f->start + f->length - 1, after);
      after = f->start + f->length - 1;
    }
  }
}

TEST(TermMatcher, InvalidPatternIsRefusedWhenMadeNamingPatternAndOffset) {
  try {
    TermMatcher matcher(QStringLiteral("budget (20"), options("r"));
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.description(),
              QStringLiteral(
                  "invalid regular expression \"budget (20\": missing closing parenthesis at offset 10"));
  }
  // The same term is no pattern without the option.
  EXPECT_EQ(occurrences(QStringLiteral("budget (20)"), QStringLiteral("budget (20"), options("")),
            (std::vector<std::pair<int, int>>{{1, 10}}));
}

TEST(TermMatcher, PatternThatRunsTooLongFailsThatTextOnly) {
  const TermMatcher matcher(QStringLiteral("^(\\w+\\s?)*$"), options("r"));
  try {
    matcher.findAfter(QString(5000, u'a') + u'!', 0);
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_TRUE(
        f.description().startsWith(QStringLiteral("the regular expression \"^(\\w+\\s?)*$\" took too long")))
        << f.description().toStdString();
  }
  EXPECT_EQ(matcher.findAfter(QStringLiteral("short words"), 0)->length, 11);
}

TEST(TermMatcher, PatternMatchesTextsWithLoneSurrogates) {
  const QString text = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral(" abc");
  EXPECT_EQ(occurrences(text, QStringLiteral("abc"), options("r")),
            (std::vector<std::pair<int, int>>{{5, 3}}));
}

// What every occurrence must hold: the term, a literal run of a pattern, or
// nothing (loose; a pattern without one, or one read conservatively).
TEST(MatchLiterals, NamesWhatEveryOccurrenceHolds) {
  const std::vector<std::tuple<const char*, const char*, std::optional<QString>>> cases = {
      {"budget", "", QStringLiteral("budget")},
      {"budget", "w", QStringLiteral("budget")},
      {"budget", "l", std::nullopt},
      {"budget", "rl", std::nullopt},
      {"budget\\d+", "r", QStringLiteral("budget")},
      {"part [a-z]\\d+ total", "r", QStringLiteral(" total")},
      {"a(b|c)de?fgh", "r", QStringLiteral("fgh")},
      {"x*yz", "r", QStringLiteral("yz")},
      {"ab{2}cd", "r", QStringLiteral("ab")},
      {"ab{0,2}cd", "r", QStringLiteral("cd")},
      {"ab+?c", "r", QStringLiteral("ab")},
      {"\\.txt$", "r", QStringLiteral(".txt")},
      {"a{b", "r", QStringLiteral("a{b")},
      {"cat|dog", "r", std::nullopt},
      {"(?i)abc", "rc", std::nullopt},
      {"\\x41bc", "r", std::nullopt},
      {"\\Qa.b\\E", "r", std::nullopt},
      {"\\d+", "r", std::nullopt},
      {"(*UCP)word", "r", QStringLiteral("word")},
  };
  for (const auto& [term, flags, expected] : cases)
    EXPECT_EQ(requiredLiteral(QString::fromUtf8(term), options(flags)), expected)
        << term << " [" << flags << "]";
  EXPECT_EQ(requiredLiterals({"a\\d", "", "b"}, options("r")), (QStringList{"a", "", "b"}));
  EXPECT_EQ(requiredLiterals({"a\\d", "\\d"}, options("r")), std::nullopt);
}

// The literal holds wherever the pattern matches: checked on random patterns
// built from literals, classes, groups and quantifiers.
TEST(MatchLiterals, PatternsMatchOnlyWhereTheirLiteralIs) {
  const QStringList atoms = {"a",  "b",  "ab", "[ab]", "(a|b)",  ".",  "\\d",
                             "b?", "a*", "a+", "a{2}", "b{0,1}", "\\."};
  const QStringList texts = {"aab.b", "ba1ab", "aaab", "b.a.b", "abab", "a1.ab"};
  QRandomGenerator random(9);
  for (int round = 0; round < 500; ++round) {
    QString pattern;
    for (int i = 1 + random.bounded(4); i > 0; --i) pattern += atoms[random.bounded(int(atoms.size()))];
    const std::optional<QString> literal = requiredLiteral(pattern, options("r"));
    if (!literal) continue;
    const TermMatcher matcher(pattern, options("r"));
    for (const QString& text : texts) {
      if (const auto f = matcher.findAfter(text, 0)) {
        EXPECT_TRUE(text.mid(f->start - 1, f->length).contains(*literal, Qt::CaseInsensitive))
            << pattern.toStdString() << " on " << text.toStdString();
      }
    }
  }
}
