/*
 * Works out the automatic numbers of a text in two steps: paragraphNumbers() counts through the
 * paragraphs and gives each its number, and autoNumberText() writes such a number in the style its
 * scheme names. The 0 that stands for no number has to be sorted out by the caller, as
 * autoNumberText() would write it as a digit.
 */
#include "results/gui/BulletText.h"

#include <array>
#include <map>

namespace {
// Roman numerals above this read as plain numbers, as they would be unreadable.
constexpr int largestRoman = 3999;
constexpr int alphabetSize = 26;
// Circled numbers Unicode has: 1 to 20 (U+2460...), and 21 to 35, 36 to 50 further on.
constexpr int circledUpTo = 20;

QString roman(int n) {
  // Largest first, with the subtractive pairs as entries of their own, so that taking the largest
  // part that fits is enough: 1994 gives M, CM, XC, IV.
  static const std::array<std::pair<int, const char*>, 13> parts = {{{1000, "M"},
                                                                     {900, "CM"},
                                                                     {500, "D"},
                                                                     {400, "CD"},
                                                                     {100, "C"},
                                                                     {90, "XC"},
                                                                     {50, "L"},
                                                                     {40, "XL"},
                                                                     {10, "X"},
                                                                     {9, "IX"},
                                                                     {5, "V"},
                                                                     {4, "IV"},
                                                                     {1, "I"}}};
  if (n < 1 || n > largestRoman) return QString::number(n);
  QString out;
  for (const auto& [value, letters] : parts)
    while (n >= value) out += QLatin1String(letters), n -= value;
  return out;
}

// a..z, then aa..zz, aaa..: the letter repeated, as the presentation application counts.
QString letters(int n) {
  if (n < 1) return QString::number(n);
  const QChar letter(u'A' + (n - 1) % alphabetSize);
  // For 28, 27 % 26 = 1 picks B and 27 / 26 + 1 = 2 doubles it: "BB". The n - 1 keeps 26 a single
  // "Z".
  return QString((n - 1) / alphabetSize + 1, letter);
}
}  // namespace

QString autoNumberText(const QString& scheme, int number) {
  // The circle is the whole text, so the scheme's ending is not looked at. From 21 on the number
  // is written in digits and the ending applies: "circleNumDbPlain" 21 gives "21".
  if (scheme.startsWith(QLatin1String("circleNum")) && number >= 1 && number <= circledUpTo)
    return QString(QChar(0x2460 + number - 1));
  QString value;
  if (scheme.startsWith(QLatin1String("alphaLc")))
    value = letters(number).toLower();
  else if (scheme.startsWith(QLatin1String("alphaUc")))
    value = letters(number);
  else if (scheme.startsWith(QLatin1String("romanLc")))
    value = roman(number).toLower();
  else if (scheme.startsWith(QLatin1String("romanUc")))
    value = roman(number);
  else
    value = QString::number(number);
  if (scheme.endsWith(QLatin1String("ParenBoth"))) return QLatin1Char('(') + value + QLatin1Char(')');
  if (scheme.endsWith(QLatin1String("ParenR"))) return value + QLatin1Char(')');
  if (scheme.endsWith(QLatin1String("Plain"))) return value;
  if (scheme.endsWith(QLatin1String("Minus"))) return QLatin1String("- ") + value + QLatin1String(" -");
  return value + QLatin1Char('.');
}

// One running count is kept per level. Levels 0, 1, 1, 0, 1 in one scheme, all starting at 1, give
// 1, 1, 2, 2, 1: the second paragraph of level 0 drops the count of level 1. The result has one
// entry per paragraph, in the same order.
std::vector<int> paragraphNumbers(const TextLook& text) {
  struct Count {
    QString scheme;
    int next = 0;
  };
  std::map<int, Count> counts;  // by level
  std::vector<int> numbers;
  numbers.reserve(text.paragraphs.size());
  for (const ParagraphLook& p : text.paragraphs) {
    // Skipped before any count is touched, so numbering runs on across an empty paragraph: 1, 0,
    // 2.
    if (p.length == 0) {
      numbers.push_back(0);
      continue;
    }
    // A paragraph ends the counts of the levels below it.
    counts.erase(counts.upper_bound(p.level), counts.end());
    if (p.bullet.kind != BulletLook::Kind::Number) {
      // The next numbered paragraph of this level then finds no count and begins at its own start
      // value.
      counts.erase(p.level);
      numbers.push_back(0);
      continue;
    }
    auto it = counts.find(p.level);
    if (it == counts.end() || it->second.scheme != p.bullet.numbering)
      it = counts.insert_or_assign(p.level, Count{p.bullet.numbering, p.bullet.startAt}).first;
    // startAt matters only where a count begins; paragraphs that continue it take the next number
    // whatever their own startAt says.
    numbers.push_back(it->second.next++);
  }
  return numbers;
}
