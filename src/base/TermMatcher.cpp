#include "base/TermMatcher.h"

TermMatcher::TermMatcher(const QString& term, const MatchOptions& options)
    : m_term(term), m_options(options) {}

std::optional<FoundRange> TermMatcher::findAfter(const QString& text, int after) const {
  return findInText(text, m_term, m_options.matchCase, after);
}
