#include <gtest/gtest.h>

#include <QStringList>

#include "results/gui/LineBreaker.h"

namespace {
// Every character one unit wide, so that widths read as character counts.
QStringList linesOf(const QString& text, double firstRoom, double room, bool wrap = true) {
  const auto lines = breakLines(
      text, [](int from, int to) { return static_cast<double>(to - from); },
      [&](int line) { return line == 0 ? firstRoom : room; }, wrap);
  QStringList out;
  for (const LineSpan& l : lines) out << text.mid(l.start, l.length);
  return out;
}
}  // namespace

TEST(LineBreaker, BreaksAtWordBoundariesAndInsideAWordOnlyWhenItAloneIsTooWide) {
  struct Case {
    const char16_t* text;
    double firstRoom, room;
    bool wrap;
    QStringList lines;
  };
  const Case cases[] = {
      {u"alpha beta gamma", 11, 11, true, {"alpha beta ", "gamma"}},
      // A word that fits a line of its own moves there whole ("Xsma / ll" was wrong).
      {u"a Xsmall", 7, 7, true, {"a ", "Xsmall"}},
      {u"Xsmallest", 4, 4, true, {"Xsma", "lles", "t"}},
      {u"trailing   ", 8, 8, true, {"trailing   "}},
      {u"one\vtwo three", 20, 20, true, {"one\v", "two three"}},
      {u"end\v", 20, 20, true, {"end\v", ""}},
      {u"hello world again", 5, 20, true, {"hello ", "world again"}},
      {u"日本語です", 2, 2, true, {"日本", "語で", "す"}},
      {u"a long line\vnext", 3, 3, false, {"a long line\v", "next"}},
      {u"", 5, 5, true, {""}},
      {u"x", 0.5, 0.5, true, {"x"}},  // not even one character fits: one per line all the same
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(linesOf(text, c.firstRoom, c.room, c.wrap), c.lines) << text.toStdString();
  }
}
