#include "base/TextFind.h"

#include <algorithm>
#include <cstdint>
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

// Each occurrence of the ASCII `what` (lower-cased when ignoring case) in
// `text`, as findUnits compares, handed to `found(at)` in order until it
// returns true; whether one did. Candidates are found by their first, second
// and last byte in either case, many positions at a time.
template <bool ignoreCase, class Found>
bool eachBytesOccurrence(QByteArrayView text, QByteArrayView what, Found&& found) {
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
  // A one-byte term has its first byte for its second. A letter of a term
  // lower-cased matches a byte in either case, and no other, as
  // (byte | 0x20) == letter.
  const qsizetype second = std::min<qsizetype>(1, tail);
  auto byteOf = [](char c) { return _mm_set1_epi8(c); };
  auto foldOf = [](char c) { return _mm_set1_epi8(ignoreCase && c >= 'a' && c <= 'z' ? 0x20 : 0); };
  const __m128i a = byteOf(n[0]), fa = foldOf(n[0]), b = byteOf(n[second]), fb = foldOf(n[second]),
                c = byteOf(n[tail]), fc = foldOf(n[tail]);
  auto is = [&](qsizetype at, const __m128i& x, const __m128i& fold) {
    return _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at)), fold), x);
  };
  // The candidates among the sixteen positions from `at`, a bit each.
  auto candidatesAt = [&](qsizetype at) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_and_si128(is(at, a, fa), is(at + second, b, fb)), is(at + tail, c, fc))));
  };
  auto foundAmong = [&](qsizetype at, std::uint64_t candidates) {
    for (; candidates; candidates &= candidates - 1) {
      const qsizetype candidate = at + __builtin_ctzll(candidates);
      if (matchesAt(candidate) && found(candidate)) return true;
    }
    return false;
  };
  if (last >= 15) {
    // Thirty-two positions a step, as long as they last; most steps find none.
    for (; i + 31 <= last; i += 32)
      if (const std::uint64_t both = candidatesAt(i) | (std::uint64_t(candidatesAt(i + 16)) << 16);
          both && foundAmong(i, both))
        return true;
    for (; i + 15 <= last; i += 16)
      if (foundAmong(i, candidatesAt(i))) return true;
    // The rest in one step that overlaps the last, the positions before `i` left out.
    return i <= last && foundAmong(last - 15, candidatesAt(last - 15) & ~((1u << (i - (last - 15))) - 1));
  }
#endif
  for (; i <= last; ++i)
    if ((h[i] == n[0] || h[i] == other(n[0])) && matchesAt(i) && found(i)) return true;
  return false;
}

template <bool ignoreCase>
bool containsBytes(QByteArrayView text, QByteArrayView what) {
  return eachBytesOccurrence<ignoreCase>(text, what, [](qsizetype) { return true; });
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

TermPrefilter::Run::Run(const TermPrefilter& filter, QByteArrayView bytes) : m_filter(filter) {
  if (!filter.m_decides) return;
  for (const QByteArray& term : filter.m_terms) {
    auto add = [&](qsizetype at) {
      m_found.push_back(Found{bytes.data() + at, bytes.data() + at + term.size()});
      return false;
    };
    if (filter.m_matchCase)
      eachBytesOccurrence<false>(bytes, term, add);
    else
      eachBytesOccurrence<true>(bytes, term, add);
  }
  if (filter.m_terms.size() > 1)
    std::sort(m_found.begin(), m_found.end(),
              [](const Found& a, const Found& b) { return a.start < b.start; });
}

bool TermPrefilter::Run::mayHold(QByteArrayView utf8) {
  if (!m_filter.m_decides) return true;
  const char* const begin = utf8.data();
  const char* const end = begin + utf8.size();
  while (m_next < m_found.size() && m_found[m_next].start < begin) ++m_next;
  // One that starts in the text and runs on past its end holds for no text.
  for (std::size_t i = m_next; i < m_found.size() && m_found[i].start < end; ++i)
    if (m_found[i].end <= end) return true;
  return m_filter.m_beyondAsciiMayMatch && !isAsciiBytes(begin, utf8.size());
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
