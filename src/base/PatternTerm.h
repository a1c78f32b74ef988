#pragma once

#include <QRegularExpression>
#include <QString>
#include <optional>

#include "base/MatchOptions.h"

// A term that is a Perl-compatible regular expression, compiled once:
// case-insensitive unless case is to match, with \w, \b and the classes read
// by Unicode properties; whole words, when asked, are part of the pattern
// (no word character just before or after a match). Its run time on a text
// is bounded by PCRE2's match limits.
class PatternTerm {
 public:
  // Throws Failure, naming the pattern and the offset of the error, when the
  // pattern is not a valid expression.
  PatternTerm(const QString& pattern, const MatchOptions& options);

  // The first non-empty match starting at or after the 0-based `from`, as a
  // 0-based start and a length, or none. Throws Failure when the match limit
  // is reached on this text.
  struct Match {
    qsizetype start = 0;
    qsizetype length = 0;
  };
  std::optional<Match> find(const QString& text, qsizetype from) const;

  // The most backtracking steps one match may take; far beyond what any
  // sensible pattern needs on a shape's text, reached in well under a second.
  static constexpr int matchLimit = 5'000'000;
  static constexpr int depthLimit = 100'000;

 private:
  QString m_pattern;
  QRegularExpression m_expression;
  QString m_literal;  // a literal every match holds (ASCII), to pass over texts quickly; may be empty
  bool m_matchCase = false;
};
