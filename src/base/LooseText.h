#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "base/TextFind.h"

// A text as loose matching compares it: soft hyphens and zero-width
// characters removed; typographic quotes, primes, dashes and minus signs made
// ASCII and every Unicode space a space; compatibility decomposition (NFKD);
// combining marks removed; and, unless case is to match, full case folding
// (so that sharp s is "ss"). Each unit of the folded text knows the original
// character it came from, so that an occurrence found in it can be given in
// the original text.
class LooseText {
 public:
  LooseText(const QString& text, bool matchCase);

  const QString& folded() const { return m_folded; }

  // The first folded position at or after which the folded units come from
  // original characters starting at or after the 0-based `original`.
  qsizetype foldedPositionOf(qsizetype original) const;

  // The folded range [start, start + length) as a range of the original text
  // (1-based start), or none when it does not cover whole original
  // characters. A character's combining marks belong to it.
  std::optional<FoundRange> originalRange(qsizetype start, qsizetype length) const;

 private:
  QString m_folded;
  // Empty when the folded text is the original's unit for unit (ASCII).
  std::vector<int> m_from;  // per folded unit: where its original character starts
  std::vector<int> m_to;    // and where it ends, its combining marks included
};

// The loose form of a term, folded as texts are.
QString looseTerm(const QString& term, bool matchCase);
