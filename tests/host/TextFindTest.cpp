#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "host/TextFind.h"

TEST(FindInText, StartsAfterThePositionGiven) {
  const QString text = QStringLiteral("ab ab ab");
  EXPECT_EQ(findInText(text, "ab", false, 0)->start, 1);
  EXPECT_EQ(findInText(text, "ab", false, 1)->start, 4);  // position 1 itself is not searched
  EXPECT_EQ(findInText(text, "ab", false, 3)->start, 4);
  EXPECT_EQ(findInText(text, "ab", false, 4)->start, 7);
  EXPECT_FALSE(findInText(text, "ab", false, 7));
  EXPECT_FALSE(findInText(text, "ab", false, 8));
  EXPECT_FALSE(findInText(text, "ab", false, 100));
  EXPECT_FALSE(findInText(QString(), "ab", false, 0));
}

// The prefilter may only pass over a text where find finds no term: checked
// on random texts of letters whose folding differs in kind, with terms of one
// to five letters and texts long enough for the vector steps and their tail.
// On ASCII texts and terms it must also decide exactly.
TEST(TermPrefilter, PassesOverOnlyTextsWhereFindFindsNothing) {
  const QString letters = QStringLiteral("aAbBkKsS \r\u000B\u212A\u017F\u00DF\u00E4");
  QRandomGenerator random(11);
  auto pick = [&](int n, bool ascii) {
    QString s;
    for (int i = 0; i < n; ++i) s += letters[random.bounded(ascii ? 11 : int(letters.size()))];
    return s;
  };
  for (int round = 0; round < 4000; ++round) {
    const bool asciiText = random.bounded(2) == 0, asciiTerms = random.bounded(3) != 0;
    const QString text = pick(random.bounded(70), asciiText);
    const QStringList terms{pick(1 + random.bounded(5), asciiTerms), pick(random.bounded(4), true)};
    for (const bool matchCase : {false, true}) {
      bool found = false;
      for (const QString& term : terms) found = found || findInText(text, term, matchCase, 0).has_value();
      const bool mayHold = TermPrefilter(terms, matchCase).mayHold(text.toUtf8());
      const std::string what = text.toStdString() + " / " + terms.join('|').toStdString();
      if (!mayHold) {
        EXPECT_FALSE(found) << what;
      }
      if (asciiText && asciiTerms) {
        EXPECT_EQ(mayHold, found) << what;
      }
    }
  }
}
