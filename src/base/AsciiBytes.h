#pragma once

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// ASCII case of a code unit or byte: a letter A to Z in lower case, anything else as it is.
template <typename C>
constexpr C asciiLower(C c) {
  return c >= C('A') && c <= C('Z') ? C(c + ('a' - 'A')) : c;
}

// Whether each of the `n` bytes from `p` is ASCII (below 0x80): sixteen at a time.
inline bool isAsciiBytes(const char* p, qsizetype n) {
  qsizetype i = 0;
  unsigned char seen = 0;
#ifdef __SSE2__
  __m128i any = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16)
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  if (_mm_movemask_epi8(any) != 0) return false;
#endif
  for (; i < n; ++i) seen |= static_cast<unsigned char>(p[i]);
  return seen < 0x80;
}
