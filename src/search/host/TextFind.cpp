#include "search/host/TextFind.h"

std::optional<PresentationHost::FoundRange> findInText(const QString& text, const QString& what, bool matchCase,
                                                       int after) {
  if (what.isEmpty() || after < 0 || after >= text.size()) return std::nullopt;
  const qsizetype at = text.indexOf(what, after, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
  if (at < 0) return std::nullopt;
  return PresentationHost::FoundRange{static_cast<int>(at) + 1, static_cast<int>(what.size())};
}
