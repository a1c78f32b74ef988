#include "host/TextFind.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isAscii(QStringView s) {
  const char16_t* p = s.utf16();
  const qsizetype n = s.size();
  qsizetype i = 0;
  char16_t seen = 0;
#ifdef __SSE2__
  // Eight code units at a time: any one at or above 0x80 leaves a bit under the mask.
  __m128i any = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8)
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, _mm_set1_epi16(char16_t(0xFF80))),
                                        _mm_setzero_si128())) != 0xFFFF)
    return false;
#endif
  for (; i < n; ++i) seen |= p[i];
  return seen < 0x80;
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
  auto matchesAt = [&](qsizetype i) {
    qsizetype k = 1;
    while (k < what.size() && (ignoreCase ? asciiLower(h[i + k]) == asciiLower(n[k]) : h[i + k] == n[k])) ++k;
    return k == what.size();
  };
  qsizetype i = from;
#ifdef __SSE2__
  // Eight positions at a time: a candidate has the first unit at its start and
  // the last unit at its end (each in either case), which English text rarely
  // has by chance; a bit pair per candidate position.
  const qsizetype tail = what.size() - 1;
  const char16_t lastUnit = ignoreCase ? asciiLower(n[tail]) : n[tail];
  const char16_t lastOther =
      ignoreCase && lastUnit >= u'a' && lastUnit <= u'z' ? char16_t(lastUnit - (u'a' - u'A')) : lastUnit;
  const __m128i a = _mm_set1_epi16(static_cast<short>(first)),
                b = _mm_set1_epi16(static_cast<short>(firstOther)),
                c = _mm_set1_epi16(static_cast<short>(lastUnit)),
                d = _mm_set1_epi16(static_cast<short>(lastOther));
  for (; i + tail + 8 <= text.size() && i <= last; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + tail));
    unsigned candidates = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_or_si128(_mm_cmpeq_epi16(v, a), _mm_cmpeq_epi16(v, b)),
                                        _mm_or_si128(_mm_cmpeq_epi16(w, c), _mm_cmpeq_epi16(w, d)))));
    while (candidates) {
      const qsizetype at = i + __builtin_ctz(candidates) / 2;
      if (at > last) return -1;
      if (matchesAt(at)) return at;
      candidates &= candidates - 1;  // the pair's two bits
      candidates &= candidates - 1;
    }
  }
#endif
  for (; i <= last; ++i)
    if ((h[i] == first || h[i] == firstOther) && matchesAt(i)) return i;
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
