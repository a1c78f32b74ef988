#include "base/MatchLiterals.h"

namespace {

bool isAsciiAlnum(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// Escapes of one letter that stand for a class or an assertion and take no
// argument; any other escape by a letter or digit makes the pattern too
// involved for this reading.
bool isPlainLetterEscape(QChar c) {
  return QStringView(u"dDwWsSbBhHvVRXAzZGKntrfea").contains(c);
}

// Reads a pattern at its top level for the longest run of literal characters
// that every match holds. Conservative: anything not understood gives none.
class LiteralReader {
 public:
  explicit LiteralReader(const QString& p) : m_p(p) {}

  std::optional<QString> read() {
    qsizetype i = 0;
    const qsizetype n = m_p.size();
    while (i < n) {
      const QChar c = m_p[i];
      if (c == u'\\') {
        if (i + 1 >= n) return std::nullopt;
        const QChar e = m_p[i + 1];
        if (isAsciiAlnum(e)) {
          if (!isPlainLetterEscape(e)) return std::nullopt;
          endRun();
          i += 2;
          if (!skipQuantifier(i)) return std::nullopt;
          continue;
        }
        i = literal(i + 1, 1);
      } else if (c == u'[') {
        endRun();
        if (!skipClass(i)) return std::nullopt;
        if (!skipQuantifier(i)) return std::nullopt;
      } else if (c == u'(') {
        if (i + 2 < n && m_p[i + 1] == u'?' &&
            (m_p[i + 2].isLetter() || m_p[i + 2] == u'-' || m_p[i + 2] == u'^'))
          return std::nullopt;  // settings that change how the rest matches
        endRun();
        if (!skipGroup(i)) return std::nullopt;
        if (!skipQuantifier(i)) return std::nullopt;
      } else if (c == u'|' || c == u')') {
        return std::nullopt;
      } else if (c == u'.' || c == u'^' || c == u'$') {
        endRun();
        ++i;
        if (!skipQuantifier(i)) return std::nullopt;
      } else if (c == u'*' || c == u'+' || c == u'?') {
        return std::nullopt;  // a quantifier where none belongs: not this reader's to judge
      } else {
        i = literal(i, c.isHighSurrogate() && i + 1 < n && m_p[i + 1].isLowSurrogate() ? 2 : 1);
      }
    }
    endRun();
    if (m_best.isEmpty()) return std::nullopt;
    return m_best;
  }

 private:
  // One literal character of `width` units at `at`, and the quantifier after
  // it; returns where reading goes on.
  qsizetype literal(qsizetype at, qsizetype width) {
    m_run += m_p.mid(at, width);
    qsizetype i = at + width;
    const std::optional<int> least = quantifierAt(i);
    if (!least) return i;
    if (*least == 0) m_run.chop(width);  // the character may be absent
    endRun();
    return i;
  }

  // The least repeat count of a quantifier at `i`, which is passed over with
  // its lazy or possessive mark; none (and `i` left) when there is none.
  std::optional<int> quantifierAt(qsizetype& i) const {
    if (i >= m_p.size()) return std::nullopt;
    int least = -1;
    qsizetype next = i + 1;
    const QChar q = m_p[i];
    if (q == u'*' || q == u'?') {
      least = 0;
    } else if (q == u'+') {
      least = 1;
    } else if (q == u'{') {
      qsizetype j = i + 1;
      QString digits;
      while (j < m_p.size() && m_p[j].isDigit()) digits += m_p[j++];
      bool bounded = !digits.isEmpty();
      if (j < m_p.size() && m_p[j] == u',') {
        ++j;
        while (j < m_p.size() && m_p[j].isDigit()) {
          ++j;
          bounded = true;
        }
      }
      if (!bounded || j >= m_p.size() || m_p[j] != u'}') return std::nullopt;  // a literal brace
      least = digits.isEmpty() ? 0 : digits.toInt();
      next = j + 1;
    } else {
      return std::nullopt;
    }
    if (next < m_p.size() && (m_p[next] == u'?' || m_p[next] == u'+')) ++next;
    i = next;
    return least;
  }

  bool skipQuantifier(qsizetype& i) const {
    quantifierAt(i);
    return true;
  }

  // Passes over a class from its '[' to after its ']'.
  bool skipClass(qsizetype& i) const {
    qsizetype j = i + 1;
    if (j < m_p.size() && m_p[j] == u'^') ++j;
    if (j < m_p.size() && m_p[j] == u']') ++j;
    while (j < m_p.size()) {
      const QChar c = m_p[j];
      if (c == u'\\') {
        j += 2;
      } else if (c == u'[' && j + 1 < m_p.size() && m_p[j + 1] == u':') {
        const qsizetype end = m_p.indexOf(QStringLiteral(":]"), j + 2);
        if (end < 0) return false;
        j = end + 2;
      } else if (c == u']') {
        i = j + 1;
        return true;
      } else {
        ++j;
      }
    }
    return false;
  }

  // Passes over a group from its '(' to after its matching ')'.
  bool skipGroup(qsizetype& i) const {
    int depth = 0;
    qsizetype j = i;
    while (j < m_p.size()) {
      const QChar c = m_p[j];
      if (c == u'\\') {
        if (j + 1 < m_p.size() && (m_p[j + 1] == u'Q')) return false;
        j += 2;
      } else if (c == u'[') {
        if (!skipClass(j)) return false;
      } else if (c == u'(') {
        ++depth;
        ++j;
      } else if (c == u')') {
        ++j;
        if (--depth == 0) {
          i = j;
          return true;
        }
      } else {
        ++j;
      }
    }
    return false;
  }

  void endRun() {
    if (m_run.size() > m_best.size()) m_best = m_run;
    m_run.clear();
  }

  const QString& m_p;
  QString m_run;
  QString m_best;
};

}  // namespace

std::optional<QString> requiredLiteral(const QString& term, const MatchOptions& options) {
  if (options.loose || term.isEmpty()) return std::nullopt;
  if (!options.regex) return term;
  return LiteralReader(term).read();
}

std::optional<QStringList> requiredLiterals(const QStringList& terms, const MatchOptions& options) {
  QStringList literals;
  for (const QString& term : terms) {
    if (term.isEmpty()) {
      literals << term;  // finds nothing, under any options
      continue;
    }
    std::optional<QString> literal = requiredLiteral(term, options);
    if (!literal) return std::nullopt;
    literals << *literal;
  }
  return literals;
}
