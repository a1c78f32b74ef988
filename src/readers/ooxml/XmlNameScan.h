#pragma once

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Bytes of XML markup as the scanner sees them.

#define XML_SCAN_INLINE inline __attribute__((always_inline))

XML_SCAN_INLINE bool isXmlSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The first `c` in [p, end), or end. Attribute values and the gaps between
// tags are short: a few 16-byte compares inline beat a call, memchr takes
// over for long stretches.
XML_SCAN_INLINE const char* findXmlByte(const char* p, const char* end, char c) {
#ifdef __SSE2__
  const __m128i wanted = _mm_set1_epi8(c);
  for (int round = 0; round < 2 && end - p >= 16; ++round, p += 16) {
    const unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted)));
    if (mask) return p + __builtin_ctz(mask);
  }
#endif
  const void* at = std::memchr(p, c, static_cast<size_t>(end - p));
  return at ? static_cast<const char*>(at) : end;
}

// What a byte is to a name in a tag: part of it, the ':' after a prefix, or
// its end (white space, '>', '/', '<' and '='). One table lookup per byte
// instead of six comparisons.
enum XmlNameByte : unsigned char { InName = 0, EndsName = 1, Colon = 2 };
struct XmlNameBytes {
  unsigned char table[256] = {};
  constexpr XmlNameBytes() {
    for (const unsigned char c : {' ', '\n', '\r', '\t', '>', '/', '<', '='}) table[c] = EndsName;
    table[static_cast<unsigned char>(':')] = Colon;
  }
};
inline constexpr XmlNameBytes xmlNameBytes;

// The end of a short name (attribute names) from p, one byte at a time; its
// first colon in `colon` (null when none).
XML_SCAN_INLINE const char* scanShortXmlName(const char* p, const char* end, const char*& colon) {
  colon = nullptr;
  for (; p < end; ++p) {
    const unsigned char kind = xmlNameBytes.table[static_cast<unsigned char>(*p)];
    if (kind == InName) continue;
    if (kind == EndsName) break;
    if (!colon) colon = p;
  }
  return p;
}

// The vector part of scanning an XML name: whole 16-byte blocks are tested
// for a byte that ends the name (blank, '>', '/', '<', '=') and for its first
// colon. Returns the end of the name when a block holds it (ended = true);
// otherwise the place where a byte-by-byte scan must go on. `colon` is set
// when a block holds one.
XML_SCAN_INLINE const char* scanNameBlocks(const char* p, const char* end, const char*& colon, bool& ended) {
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

// The end of a name starting at p, a block at a time; its first colon in `colon` (null when none).
XML_SCAN_INLINE const char* scanXmlName(const char* p, const char* end, const char*& colon) {
  colon = nullptr;
  bool ended = false;
  p = scanNameBlocks(p, end, colon, ended);
  if (ended) return p;
  const char* shortColon;
  p = scanShortXmlName(p, end, shortColon);
  if (!colon) colon = shortColon;
  return p;
}

// Whether two names are the same. Names are short: compared inline, a byte
// at a time, instead of by a call to memcmp.
XML_SCAN_INLINE bool sameXmlName(const char* a, const char* b, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
