#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

#include "base/TextFind.h"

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

// Without regard to case, find matches as QString does, by simple case
// folding, on texts with characters beyond ASCII, some of which fold to ASCII
// letters (KELVIN SIGN, LONG S) and some that do not, surrogate pairs
// included; from random places in the text.
TEST(FindInText, IgnoringCaseMatchesAsQStringDoes) {
  const QString asciiLetters = QStringLiteral("aAeEhHkKsStT ");
  const QString others = QStringLiteral("\u212A\u017F\u00DF\u00E4\u0130\u0131\u1E9E\U0001F600");
  QRandomGenerator random(7);
  for (int round = 0; round < 4000; ++round) {
    QString text, term;
    const int length = random.bounded(40);
    for (int i = 0; i < length; ++i) {
      if (random.bounded(4) == 0) {
        const int at = random.bounded(int(others.size()));
        // The pair's two halves together, or one alone.
        text +=
            QChar(others[at]).isHighSurrogate() && random.bounded(2) ? others.mid(at, 2) : others.mid(at, 1);
      } else {
        text += asciiLetters[random.bounded(int(asciiLetters.size()))];
      }
    }
    const int termLength = 1 + random.bounded(4);
    for (int i = 0; i < termLength; ++i) term += asciiLetters[random.bounded(int(asciiLetters.size()))];
    const int after = random.bounded(int(text.size()) + 1);
    const qsizetype expected = after < text.size() ? text.indexOf(term, after, Qt::CaseInsensitive) : -1;
    const auto found = findInText(text, term, false, after);
    EXPECT_EQ(found ? found->start - 1 : -1, expected)
        << text.toStdString() << " / " << term.toStdString() << " after " << after;
  }
}

// The prefilter may only pass over a text where find finds no term: checked
// on random texts of letters whose folding differs in kind, with terms of one
// to five letters and texts long enough for the vector steps and their tail.
// With ASCII terms it must also decide exactly: on any text when case
// matters or the terms hold no k or s, else on ASCII texts.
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
      const bool kOrS =
          !matchCase && terms.join(QString()).contains(QRegularExpression(QStringLiteral("[kKsS]")));
      if (asciiTerms && (asciiText || !kOrS)) {
        EXPECT_EQ(mayHold, found) << what;
      }
    }
  }
}

// Looked at over a run of texts, as a kept deck holds them (with bytes
// between them, which may complete a term), each text is judged as it is
// alone: on random runs of texts long and short, against mayHold text by text.
TEST(TermPrefilter, ARunJudgesEachTextAsAlone) {
  const QString letters = QStringLiteral("aAbBkK \r\u212A\u00E4");
  QRandomGenerator random(5);
  auto pick = [&](int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += letters[random.bounded(int(letters.size()))];
    return s;
  };
  for (int round = 0; round < 1000; ++round) {
    const QStringList terms{pick(1 + random.bounded(4)), pick(1 + random.bounded(3))};
    const bool matchCase = random.bounded(2) == 0;
    const TermPrefilter filter(terms, matchCase);
    QByteArray run;
    std::vector<std::pair<qsizetype, qsizetype>> texts;  // where each text lies in the run
    for (int t = random.bounded(6); t >= 0; --t) {
      run += pick(random.bounded(3)).toUtf8();  // what lies between texts
      const QByteArray text = pick(random.bounded(t % 2 ? 40 : 4)).toUtf8();
      texts.emplace_back(run.size(), text.size());
      run += text;
    }
    run += pick(random.bounded(3)).toUtf8();
    TermPrefilter::Run scan(filter, run);
    for (const auto& [at, size] : texts) {
      const QByteArrayView text(run.constData() + at, size);
      EXPECT_EQ(scan.mayHold(text), filter.mayHold(text))
          << text.toByteArray().toStdString() << " in " << run.toStdString() << " / "
          << terms.join('|').toStdString();
    }
  }
}
