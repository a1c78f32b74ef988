#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "base/MatchOptions.h"
#include "base/TextFind.h"

class PatternTerm;

// One term made ready to be found under a search's options: the one rule by
// which every search, the hit location and the host's find name an
// occurrence. Made once per term and search; finding is const and may run on
// several threads at once.
//
// - Plain: a substring, with or without letter case (findInText).
// - Whole words: an occurrence only where the characters just before and
//   after are not word characters (WordBoundary); one that is not does not
//   hide a later one starting inside it.
// - Loose: term and text compared in their loose forms (LooseText); the
//   occurrence is given in the original text and covers whole characters.
// - Regular expression: the term is a pattern (PatternTerm), its non-empty
//   matches found left to right.
class TermMatcher {
 public:
  // Throws Failure when the term is to be a regular expression and is not a
  // valid one.
  TermMatcher(const QString& term, const MatchOptions& options);
  ~TermMatcher();
  TermMatcher(TermMatcher&&) noexcept;
  TermMatcher& operator=(TermMatcher&&) noexcept;
  TermMatcher(const TermMatcher&);
  TermMatcher& operator=(const TermMatcher&);

  // The first occurrence starting after the 1-based position `after` (0: from
  // the first character), or none. Occurrences are found forward and without
  // overlap by searching again after the last character of the previous one.
  // Start and length are in UTF-16 code units of `text` as given. Throws
  // Failure when a regular expression reaches its match limit on the text.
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
  std::optional<FoundRange> findWords(const QString& text, int after) const;
  std::optional<FoundRange> findLoose(const QString& text, int after) const;
  std::optional<FoundRange> findPattern(const QString& text, int after) const;

  QString m_term;
  MatchOptions m_options;
  bool m_looseTermAscii = false;
  QString m_looseTerm;                           // the term's loose form, when loose and not a pattern
  std::shared_ptr<const PatternTerm> m_pattern;  // when a regular expression
};

// Why a search for `terms` under `options` cannot start, such as an invalid
// regular expression (naming the pattern and the place of the error); empty
// when every term can be searched for.
QString termsError(const QStringList& terms, const MatchOptions& options);
