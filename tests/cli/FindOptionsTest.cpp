#include <gtest/gtest.h>

#include "cli/FindOptions.h"

namespace {

std::optional<FindOptions> parse(const QStringList& arguments, QString* error = nullptr) {
  QString e;
  std::optional<FindOptions> options = parseFindOptions(arguments, e);
  if (error) *error = e;
  return options;
}

}  // namespace

// The matching options, alone and together with the options they combine
// with; without them every term matches as a plain substring.
TEST(FindOptionsMatching, WordLooseAndRegexCombine) {
  struct Case {
    QStringList arguments;
    bool matchCase, wholeWords, loose, regex;
  };
  const std::vector<Case> cases = {
      {{"alpha", "a.pptx"}, false, false, false, false},
      {{"--match-case", "alpha", "a.pptx"}, true, false, false, false},
      {{"--word", "alpha", "a.pptx"}, false, true, false, false},
      {{"-w", "alpha", "a.pptx"}, false, true, false, false},
      {{"--loose", "alpha", "a.pptx"}, false, false, true, false},
      {{"--regex", "al.ha", "a.pptx"}, false, false, false, true},
      {{"-w", "--loose", "--regex", "--match-case", "alpha", "a.pptx"}, true, true, true, true},
      {{"--deep", "--json", "--count", "--store", "--word", "--regex", "--terms-file", "t.txt", "a.pptx"},
       false,
       true,
       false,
       true},
      {{"--", "--word", "a.pptx"}, false, false, false, false},  // a term, after --
  };
  for (const Case& c : cases) {
    const std::optional<FindOptions> o = parse(c.arguments);
    ASSERT_TRUE(o) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(o->matching.matchCase, c.matchCase);
    EXPECT_EQ(o->matching.wholeWords, c.wholeWords);
    EXPECT_EQ(o->matching.loose, c.loose);
    EXPECT_EQ(o->matching.regex, c.regex);
  }
  EXPECT_EQ(parse({"--", "--word", "a.pptx"})->terms, QStringList{"--word"});
  QString error;
  EXPECT_FALSE(parse({"--dump", "--regex", "a.pptx"}, &error));
  EXPECT_EQ(error, "--dump takes no --word, --loose or --regex");
}

// An invalid pattern is named with the place of its error; a term that is
// no pattern, or a valid one, is searchable.
TEST(FindOptionsMatching, InvalidPatternIsNamedWithItsPlace) {
  FindOptions o = *parse({"--regex", "budget (20", "a.pptx"});
  EXPECT_EQ(termsError(o),
            "invalid regular expression \"budget (20\": missing closing parenthesis at offset 10");
  o.terms = QStringList{"ok", "[z-a]"};
  EXPECT_TRUE(termsError(o).contains("\"[z-a]\""));
  o.terms = QStringList{"budget \\d+", "plain"};
  EXPECT_EQ(termsError(o), QString());
  o = *parse({"budget (20", "a.pptx"});
  EXPECT_EQ(termsError(o), QString());
}
