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

  // Whether an occurrence found after the position `after` is one: it is not
  // empty and lies after that position (a find that does not move forward
  // would find the same one forever).
  static bool isNext(const FoundRange& found, int after) { return found.length > 0 && found.start > after; }
  // Where the search for the following occurrence starts: after the last
  // character of this one; none when it ends the text.
  static std::optional<int> searchAgainAfter(const QString& text, const FoundRange& found) {
    const int end = found.start + found.length - 1;
    if (end >= text.size()) return std::nullopt;
    return end;
  }

  // Calls `each` with every occurrence in `text`, in order: the occurrence
  // loop of every search, for a text held in memory.
  template <typename F>
  void eachOccurrence(const QString& text, F&& each) const {
    int after = 0;
    for (std::optional<FoundRange> found = findAfter(text, after); found && isNext(*found, after);
         found = findAfter(text, after)) {
      each(*found);
      const std::optional<int> again = searchAgainAfter(text, *found);
      if (!again) return;
      after = *again;
    }
  }

  const QString& term() const { return m_term; }
  const MatchOptions& options() const { return m_options; }

 private:
  QString m_term;
  MatchOptions m_options;
};
