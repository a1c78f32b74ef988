/*
 * Checks the text of automatic bullets in two separate steps: autoNumberText turns one scheme name
 * and number into text, and paragraphNumbers works out the number of each paragraph in a TextLook.
 * Both tests walk a table of cases and add the scheme or the case's description to a failure. The
 * second builds its TextLook in memory, so no deck is needed.
 */
#include <gtest/gtest.h>

#include "results/gui/BulletText.h"

// Letters go on past z by doubling: 27 gives AA and 28 gives bb. A scheme name that is not known
// falls back to digits and a full stop, so somethingNew with 5 gives "5.".
TEST(BulletText, AutomaticNumbersReadAsTheirScheme) {
  struct Case {
    const char* scheme;
    int number;
    const char16_t* text;
  };
  const Case cases[] = {
      {"arabicPeriod", 3, u"3."},        {"arabicParenR", 2, u"2)"},
      {"arabicParenBoth", 4, u"(4)"},    {"arabicPlain", 7, u"7"},
      {"alphaLcPeriod", 1, u"a."},       {"alphaUcParenR", 27, u"AA)"},
      {"alphaLcParenBoth", 28, u"(bb)"}, {"romanUcPeriod", 4, u"IV."},
      {"romanLcParenR", 9, u"ix)"},      {"romanUcPeriod", 1994, u"MCMXCIV."},
      {"circleNumDbPlain", 2, u"②"},     {"somethingNew", 5, u"5."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(autoNumberText(QString::fromLatin1(c.scheme), c.number), QString::fromUtf16(c.text))
        << c.scheme;
}

TEST(BulletText, ParagraphsCountPerLevelAsTheApplicationCounts) {
  struct Paragraph {
    int level;
    bool numbered;
    const char* scheme;
    int startAt;
    bool empty;
  };
  struct Case {
    const char* what;
    std::vector<Paragraph> paragraphs;
    // One entry per paragraph, 0 where no number is shown. In the first case the outer level runs
    // 1, 2, 3 across the deeper pair, while the deeper level is back at 1 after the outer 3.
    std::vector<int> numbers;
  };
  const Case cases[] = {
      {"deeper paragraphs count apart and leave the outer count going",
       {{0, true, "arabicPeriod", 1, false},
        {0, true, "arabicPeriod", 1, false},
        {1, true, "alphaLcPeriod", 1, false},
        {1, true, "alphaLcPeriod", 1, false},
        {0, true, "arabicPeriod", 1, false},
        {1, true, "alphaLcPeriod", 1, false}},
       {1, 2, 1, 2, 3, 1}},
      {"a paragraph without a number starts its level again",
       {{0, true, "arabicPeriod", 1, false}, {0, false, "", 1, false}, {0, true, "arabicPeriod", 1, false}},
       {1, 0, 1}},
      {"an empty paragraph shows none and changes nothing",
       {{0, true, "arabicPeriod", 1, false},
        {0, true, "arabicPeriod", 1, true},
        {0, true, "arabicPeriod", 1, false}},
       {1, 0, 2}},
      {"the start value and another scheme",
       {{0, true, "arabicPeriod", 5, false},
        {0, true, "arabicPeriod", 5, false},
        {0, true, "romanUcPeriod", 1, false}},
       {5, 6, 1}},
  };
  for (const Case& c : cases) {
    TextLook text;
    for (const Paragraph& p : c.paragraphs) {
      ParagraphLook look;
      look.level = p.level;
      // Zero length is what makes a paragraph empty; it keeps its bullet, so the length alone must
      // suppress the number.
      look.length = p.empty ? 0 : 4;
      if (p.numbered) {
        look.bullet.kind = BulletLook::Kind::Number;
        look.bullet.numbering = QString::fromLatin1(p.scheme);
        look.bullet.startAt = p.startAt;
      }
      text.paragraphs.push_back(look);
    }
    EXPECT_EQ(paragraphNumbers(text), c.numbers) << c.what;
  }
}
