#include "base/TermMatcher.h"

#include "base/Failure.h"
#include "base/LooseText.h"
#include "base/PatternTerm.h"
#include "base/WordBoundary.h"

namespace {

// The loose form of the text last searched on this thread: a search asks for
// each term, and for each occurrence after the last, in the same text.
const LooseText& looseTextOf(const QString& text, bool matchCase) {
  struct Last {
    QString text;
    std::optional<LooseText> loose;
  };
  thread_local Last last[2];
  Last& l = last[matchCase ? 1 : 0];
  if (!l.loose || l.text.size() != text.size() || l.text != text) {
    l.loose.emplace(text, matchCase);
    l.text = text;
  }
  return *l.loose;
}

}  // namespace

TermMatcher::TermMatcher(const QString& term, const MatchOptions& options)
    : m_term(term), m_options(options) {
  if (options.regex) {
    m_pattern = std::make_shared<const PatternTerm>(term, options);
  } else if (options.loose) {
    m_looseTerm = looseTerm(term, options.matchCase);
    m_looseTermAscii = isAsciiText(m_looseTerm);
  }
}

TermMatcher::~TermMatcher() = default;
TermMatcher::TermMatcher(TermMatcher&&) noexcept = default;
TermMatcher& TermMatcher::operator=(TermMatcher&&) noexcept = default;
TermMatcher::TermMatcher(const TermMatcher&) = default;
TermMatcher& TermMatcher::operator=(const TermMatcher&) = default;

std::optional<FoundRange> TermMatcher::findAfter(const QString& text, int after) const {
  if (m_options.plain()) return findInText(text, m_term, m_options.matchCase, after);
  if (after < 0 || after >= text.size()) return std::nullopt;
  if (m_pattern) return findPattern(text, after);
  if (m_options.loose) return findLoose(text, after);
  return findWords(text, after);
}

std::optional<FoundRange> TermMatcher::findWords(const QString& text, int after) const {
  for (;;) {
    const std::optional<FoundRange> found = findInText(text, m_term, m_options.matchCase, after);
    if (!found || isWholeWordAt(text, found->start - 1, found->length)) return found;
    after = found->start;  // on from the character after the candidate's first
  }
}

std::optional<FoundRange> TermMatcher::findLoose(const QString& text, int after) const {
  if (m_looseTerm.isEmpty()) return std::nullopt;
  if (isAsciiText(text)) {
    // An ASCII text is its own loose form but for letter case, which the
    // ASCII comparison of findInText ignores alike: a loose term beyond ASCII
    // cannot be in it.
    if (!m_looseTermAscii) return std::nullopt;
    for (;;) {
      const std::optional<FoundRange> found = findInText(text, m_looseTerm, m_options.matchCase, after);
      if (!found || !m_options.wholeWords || isWholeWordAt(text, found->start - 1, found->length))
        return found;
      after = found->start;
    }
  }
  const LooseText& loose = looseTextOf(text, m_options.matchCase);
  const QString& folded = loose.folded();
  qsizetype from = loose.foldedPositionOf(after);
  while (from < folded.size()) {
    const std::optional<FoundRange> found = findInText(folded, m_looseTerm, true, int(from));
    if (!found) return std::nullopt;
    const qsizetype at = found->start - 1;
    if (!m_options.wholeWords || isWholeWordAt(folded, at, found->length))
      if (const std::optional<FoundRange> original = loose.originalRange(at, found->length)) return original;
    from = at + 1;
  }
  return std::nullopt;
}

std::optional<FoundRange> TermMatcher::findPattern(const QString& text, int after) const {
  if (!m_options.loose) {
    const std::optional<PatternTerm::Match> m = m_pattern->find(text, after);
    if (!m) return std::nullopt;
    return FoundRange{int(m->start) + 1, int(m->length)};
  }
  const LooseText& loose = looseTextOf(text, m_options.matchCase);
  qsizetype from = loose.foldedPositionOf(after);
  while (from < loose.folded().size()) {
    const std::optional<PatternTerm::Match> m = m_pattern->find(loose.folded(), from);
    if (!m) return std::nullopt;
    if (const std::optional<FoundRange> original = loose.originalRange(m->start, m->length)) return original;
    from = m->start + 1;
  }
  return std::nullopt;
}

QString termsError(const QStringList& terms, const MatchOptions& options) {
  // Only a pattern can be refused; it is checked as a matcher is made.
  if (!options.regex) return {};
  for (const QString& term : terms) {
    try {
      TermMatcher(term, options);
    } catch (const Failure& f) {
      return f.description();
    }
  }
  return {};
}
