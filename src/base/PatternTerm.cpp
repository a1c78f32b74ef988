#include "base/PatternTerm.h"

#include "base/Failure.h"
#include "base/LooseText.h"
#include "base/MatchLiterals.h"
#include "base/TextFind.h"

namespace {

QRegularExpression::PatternOptions patternOptions(bool matchCase) {
  QRegularExpression::PatternOptions o = QRegularExpression::UseUnicodePropertiesOption;
  if (!matchCase) o |= QRegularExpression::CaseInsensitiveOption;
  return o;
}

// The length of the start-of-pattern settings such as (*UCP) or
// (*LIMIT_MATCH=10), which must stay at the very start.
qsizetype leadingSettingsLength(const QString& pattern) {
  static const QRegularExpression settings(QStringLiteral("^(?:\\(\\*[A-Z_]+(?:=\\d+)?\\))*"));
  return settings.match(pattern).capturedLength();
}

// A loose pattern compares with loosened texts: its characters beyond ASCII
// are loosened as they are (ASCII holds all of the pattern's syntax).
QString loosePattern(const QString& pattern, bool matchCase) {
  QString out;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    if (pattern[i].unicode() < 0x80) {
      out += pattern[i];
      continue;
    }
    qsizetype j = i;
    while (j < pattern.size() && pattern[j].unicode() >= 0x80) ++j;
    out += looseTerm(pattern.mid(i, j - i), matchCase);
    i = j - 1;
  }
  return out;
}

// The text with every lone surrogate made U+FFFD, of the same length: PCRE2
// refuses ill-formed UTF-16, which a damaged file may hold.
QString wellFormed(const QString& text) {
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
      ++i;
    else if (out[i].isSurrogate())
      out[i] = QChar::ReplacementCharacter;
  }
  return out;
}

}  // namespace

PatternTerm::PatternTerm(const QString& pattern, const MatchOptions& options)
    : m_pattern(pattern), m_matchCase(options.matchCase) {
  // Checked as typed, so that the offset of an error is the user's own.
  const QRegularExpression typed(pattern, patternOptions(options.matchCase));
  if (!typed.isValid())
    throw Failure(QStringLiteral("invalid regular expression \"%1\": %2 at offset %3")
                      .arg(pattern, typed.errorString(), QString::number(typed.patternErrorOffset())));
  QString body = options.loose ? loosePattern(pattern, options.matchCase) : pattern;
  const qsizetype settings = leadingSettingsLength(body);
  QString full = QStringLiteral("(*LIMIT_MATCH=%1)(*LIMIT_DEPTH=%2)").arg(matchLimit).arg(depthLimit) +
                 body.left(settings);
  if (options.wholeWords) {
    const QString word = QStringLiteral("[\\p{L}\\p{Nd}\\p{M}_]");
    full += QStringLiteral("(?<!%1)(?:%2)(?!%1)").arg(word, body.mid(settings));
  } else {
    full += body.mid(settings);
  }
  m_expression = QRegularExpression(full, patternOptions(options.matchCase));
  if (!m_expression.isValid())
    throw Failure(
        QStringLiteral("invalid regular expression \"%1\": %2").arg(pattern, m_expression.errorString()));
  m_expression.optimize();
  if (!options.loose)
    if (const std::optional<QString> literal = requiredLiteral(pattern, options);
        literal && isAsciiText(*literal))
      m_literal = *literal;
}

std::optional<PatternTerm::Match> PatternTerm::find(const QString& text, qsizetype from) const {
  // A literal every match holds, at or after where the match starts.
  if (!m_literal.isEmpty() && !findInText(text, m_literal, m_matchCase, int(from))) return std::nullopt;
  QString subject = text;
  bool checked = false;
  while (from < subject.size()) {
    const QRegularExpressionMatch m = m_expression.match(subject, from);
    if (!m.isValid()) {
      if (!checked) {
        checked = true;
        subject = wellFormed(subject);
        if (subject != text) continue;
      }
      throw Failure(QStringLiteral("the regular expression \"%1\" took too long on this text (it reached "
                                   "its limit of %2 steps)")
                        .arg(m_pattern, QString::number(matchLimit)));
    }
    if (!m.hasMatch()) return std::nullopt;
    if (m.capturedLength() > 0) return Match{m.capturedStart(), m.capturedLength()};
    // An empty match: on from the next character.
    from = m.capturedStart() + 1;
    if (from < subject.size() && subject[from].isLowSurrogate() && subject[from - 1].isHighSurrogate())
      ++from;
  }
  return std::nullopt;
}
