#include "search/host/TextFind.h"

#include <cstring>

namespace {

bool isAscii(QStringView s) {
  // Four code units at a time: any one at or above 0x80 sets a masked bit.
  const char16_t* p = s.utf16();
  const qsizetype n = s.size();
  quint64 seen = 0;
  qsizetype i = 0;
  for (; i + 4 <= n; i += 4) {
    quint64 word;
    std::memcpy(&word, p + i, sizeof word);
    seen |= word;
  }
  for (; i < n; ++i) seen |= p[i];
  return (seen & 0xFF80FF80FF80FF80ULL) == 0;
}

char16_t asciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// The first occurrence of `what` in `text` at or after `from`: code unit by
// code unit, or ASCII letters without regard to case.
template <bool ignoreCase>
qsizetype findUnits(QStringView text, QStringView what, qsizetype from) {
  const char16_t* h = text.utf16();
  const char16_t* n = what.utf16();
  const qsizetype last = text.size() - what.size();
  // Candidates are found by their first unit in either case, the rest compared after.
  const char16_t first = ignoreCase ? asciiLower(n[0]) : n[0];
  const char16_t firstOther =
      ignoreCase && first >= u'a' && first <= u'z' ? char16_t(first - (u'a' - u'A')) : first;
  for (qsizetype i = from; i <= last; ++i) {
    if (h[i] != first && h[i] != firstOther) continue;
    qsizetype k = 1;
    while (k < what.size() && (ignoreCase ? asciiLower(h[i + k]) == asciiLower(n[k]) : h[i + k] == n[k])) ++k;
    if (k == what.size()) return i;
  }
  return -1;
}

}  // namespace

std::optional<PresentationHost::FoundRange> findInText(const QString& text, const QString& what,
                                                       bool matchCase, int after) {
  if (what.isEmpty() || after < 0 || after >= text.size()) return std::nullopt;
  qsizetype at;
  if (matchCase) {
    at = findUnits<false>(text, what, after);
  } else if (isAscii(what) && isAscii(QStringView(text).mid(after))) {
    // Simple case folding maps ASCII only to ASCII, and only A-Z to a-z, so
    // between ASCII texts it is exactly this comparison, many times faster.
    at = findUnits<true>(text, what, after);
  } else {
    at = text.indexOf(what, after, Qt::CaseInsensitive);
  }
  if (at < 0) return std::nullopt;
  return PresentationHost::FoundRange{static_cast<int>(at) + 1, static_cast<int>(what.size())};
}
