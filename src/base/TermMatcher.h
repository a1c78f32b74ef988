#pragma once

#include <QString>
#include <optional>

#include "base/MatchOptions.h"
#include "base/TextFind.h"

// One term made ready to be found under a search's options: the one rule by
// which every search, the hit location and the host's find name an
// occurrence. Made once per term and search; finding is const and may run on
// several threads at once.
class TermMatcher {
 public:
  TermMatcher(const QString& term, const MatchOptions& options);

  // The first occurrence starting after the 1-based position `after` (0: from
  // the first character), or none. Occurrences are found forward and without
  // overlap by searching again after the last character of the previous one.
  std::optional<FoundRange> findAfter(const QString& text, int after) const;

  const QString& term() const { return m_term; }
  const MatchOptions& options() const { return m_options; }

 private:
  QString m_term;
  MatchOptions m_options;
};
