#include "base/TextFind.h"

#include <algorithm>
#include <cstring>

#include "base/AsciiBytes.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

bool isAsciiText(QStringView s) {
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

namespace {

bool isAscii(QStringView s) {
  return isAsciiText(s);
}

// ASCII case of a code unit or byte; anything else as it is.
template <typename C>
C asciiLower(C c) {
  return c >= C('A') && c <= C('Z') ? C(c + ('a' - 'A')) : c;
}

// The other case of a lower-cased unit when case is ignored, else the unit itself.
template <bool ignoreCase, typename C>
C otherCase(C lowered) {
  return ignoreCase && lowered >= C('a') && lowered <= C('z') ? C(lowered - ('a' - 'A')) : lowered;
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
  const char16_t firstOther = otherCase<ignoreCase>(first);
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
  const char16_t lastOther = otherCase<ignoreCase>(lastUnit);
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

// Whether a term holds a letter that a character beyond ASCII folds to:
// KELVIN SIGN folds to k, LATIN SMALL LETTER LONG S to s.
bool foldsFromBeyondAscii(QStringView term) {
  for (const QChar c : term) {
    const char16_t u = asciiLower(c.unicode());
    if (u == u'k' || u == u's') return true;
  }
  return false;
}

// Whether the ASCII `what` (lower-cased when ignoring case) occurs in the
// ASCII `text`, as findUnits compares: candidates by their first, second
// and last byte in either case, sixteen positions at a time.
template <bool ignoreCase>
bool containsBytes(QByteArrayView text, QByteArrayView what) {
  const qsizetype tail = what.size() - 1;
  if (text.size() < what.size()) return false;
  const char* h = text.data();
  const char* n = what.data();
  const qsizetype last = text.size() - what.size();
  auto other = [](char c) { return otherCase<ignoreCase>(c); };
  auto matchesAt = [&](qsizetype i) {
    for (qsizetype k = 1; k < what.size(); ++k)
      if ((ignoreCase ? asciiLower(h[i + k]) : h[i + k]) != n[k]) return false;
    return true;
  };
  qsizetype i = 0;
#ifdef __SSE2__
  // A one-byte term has its first byte for its second.
  const qsizetype second = std::min<qsizetype>(1, tail);
  const __m128i a = _mm_set1_epi8(n[0]), b = _mm_set1_epi8(other(n[0])), c = _mm_set1_epi8(n[tail]),
                d = _mm_set1_epi8(other(n[tail])), e = _mm_set1_epi8(n[second]),
                f = _mm_set1_epi8(other(n[second]));
  auto either = [](__m128i v, __m128i x, __m128i y) {
    return _mm_or_si128(_mm_cmpeq_epi8(v, x), _mm_cmpeq_epi8(v, y));
  };
  // The candidates among the sixteen positions from `at`, those below `from` left out.
  auto found = [&](qsizetype at, qsizetype from) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at + second));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at + tail));
    unsigned candidates = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(either(v, a, b), either(u, e, f)), either(w, c, d))));
    candidates &= ~((1u << (from - at)) - 1);
    for (; candidates; candidates &= candidates - 1)
      if (matchesAt(at + __builtin_ctz(candidates))) return true;
    return false;
  };
  if (last >= 15) {
    for (; i + 15 <= last; i += 16)
      if (found(i, i)) return true;
    // The rest in one step that overlaps the last.
    return i <= last && found(last - 15, i);
  }
#endif
  for (; i <= last; ++i)
    if ((h[i] == n[0] || h[i] == other(n[0])) && matchesAt(i)) return true;
  return false;
}

}  // namespace

TermPrefilter::TermPrefilter(const QStringList& terms, bool matchCase) : m_matchCase(matchCase) {
  for (const QString& term : terms) {
    if (term.isEmpty()) continue;  // finds nothing
    if (!isAscii(term)) {
      m_decides = false;
      return;
    }
    // Not ignoring case, or without k and s, a term's bytes match only its
    // own characters in UTF-8, whatever else the text holds.
    if (!matchCase && foldsFromBeyondAscii(term)) m_beyondAsciiMayMatch = true;
    QByteArray bytes = term.toLatin1();
    if (!matchCase)
      for (char& c : bytes) c = asciiLower(c);
    m_terms.push_back(std::move(bytes));
  }
}

bool TermPrefilter::mayHold(QByteArrayView utf8) const {
  if (!m_decides || (m_beyondAsciiMayMatch && !isAsciiBytes(utf8.data(), utf8.size()))) return true;
  for (const QByteArray& term : m_terms)
    if (m_matchCase ? containsBytes<false>(utf8, term) : containsBytes<true>(utf8, term)) return true;
  return false;
}

std::optional<FoundRange> findInText(const QString& text, const QString& what, bool matchCase, int after) {
  if (what.isEmpty() || after < 0 || after >= text.size()) return std::nullopt;
  qsizetype at;
  if (matchCase) {
    at = findUnits<false>(text, what, after);
  } else if (isAscii(what) && (!foldsFromBeyondAscii(what) || isAscii(QStringView(text).mid(after)))) {
    // Simple case folding maps ASCII only to ASCII, and only A-Z to a-z; of
    // the rest only two characters fold to ASCII letters (k and s). So for an
    // ASCII term without those, or in an ASCII text, it is exactly this
    // comparison, many times faster: no other unit can match a unit of the term.
    at = findUnits<true>(text, what, after);
  } else {
    at = text.indexOf(what, after, Qt::CaseInsensitive);
  }
  if (at < 0) return std::nullopt;
  return FoundRange{static_cast<int>(at) + 1, static_cast<int>(what.size())};
}
