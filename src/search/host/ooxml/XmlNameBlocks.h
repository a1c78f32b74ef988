#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The vector part of scanning an XML name, shared by the full scanner and the
// lean shape-tree pass: whole 16-byte blocks are tested for a byte that ends
// the name (blank, '>', '/', '<', '=') and for its first colon. Returns the
// end of the name when a block holds it (ended = true); otherwise the place
// where a byte-by-byte scan must go on. `colon` is set when a block holds one.
inline __attribute__((always_inline)) const char* scanNameBlocks(const char* p, const char* end,
                                                                 const char*& colon, bool& ended) {
  ended = false;
#ifdef __SSE2__
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i ends = _mm_or_si128(
        _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))),
        _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))),
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('=')))));
    const unsigned endMask = static_cast<unsigned>(_mm_movemask_epi8(ends));
    unsigned colonMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(':'))));
    if (endMask) colonMask &= (1u << __builtin_ctz(endMask)) - 1;
    if (!colon && colonMask) colon = p + __builtin_ctz(colonMask);
    if (endMask) {
      ended = true;
      return p + __builtin_ctz(endMask);
    }
    p += 16;
  }
#else
  (void)end, (void)colon;
#endif
  return p;
}
