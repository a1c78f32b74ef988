#include "readers/ooxml/XmlElementEnd.h"

#include <algorithm>
#include <cstring>

#include "readers/ooxml/XmlNameScan.h"

namespace {

// What the bytes of the name at a place turned out to be.
enum class Seen {
  Nothing,  // not a tag of that name (text, a longer name), or one that closed itself
  Opened,   // a start tag
  Closed,   // an end tag
  GiveUp,   // a tag out of the ordinary
};

// The '>' that ends a start tag, from a place past its name and outside
// attribute values; null when there is none.
const char* startTagClose(const char* p, const char* end) {
  while (p < end) {
    const char c = *p;
    if (c == '>') return p;
    if (c == '"' || c == '\'') {
      const void* close = std::memchr(p + 1, c, static_cast<size_t>(end - p - 1));
      if (!close) return nullptr;
      p = static_cast<const char*>(close) + 1;
    } else {
      ++p;
    }
  }
  return nullptr;
}

// The name at `c`, if its bytes are `qname`; `next` is moved past the tag when
// it is one.
Seen tagAt(const char* c, const char* end, std::string_view qname, const char*& next) {
  if (static_cast<size_t>(end - c) <= qname.size()) return Seen::GiveUp;
  if (std::memcmp(c, qname.data(), qname.size()) != 0) return Seen::Nothing;
  const char* after = c + qname.size();
  const char b = *after;
  if (c[-1] == '<') {
    if (!isXmlSpace(b) && b != '>' && b != '/') return Seen::Nothing;
    const char* close = startTagClose(after, end);
    if (!close) return Seen::GiveUp;
    next = close + 1;
    return close[-1] == '/' ? Seen::Nothing : Seen::Opened;
  }
  if (c[-1] == '/' && c[-2] == '<') {
    if (!isXmlSpace(b) && b != '>') return Seen::Nothing;
    while (after < end && isXmlSpace(*after)) ++after;
    if (after >= end || *after != '>') return Seen::GiveUp;
    next = after + 1;
    return Seen::Closed;
  }
  return Seen::Nothing;
}

}  // namespace

XmlElementEnd findXmlElementEnd(const char* p, const char* end, std::string_view qname) {
  if (qname.empty()) return {nullptr, p};
  int open = 1;
  const char* next = p;  // what lies before was read
  // Looks at the place `c`; true when the search is over.
  XmlElementEnd result;
  auto visit = [&](const char* c) {
    switch (tagAt(c, end, qname, next)) {
      case Seen::Nothing:
        return false;
      case Seen::Opened:
        ++open;
        return false;
      case Seen::Closed:
        if (--open > 0) return false;
        result.after = next;
        return true;
      case Seen::GiveUp:
        result.stop = c;
        return true;
    }
    return false;
  };
#ifdef __SSE2__
  // Places where the name's first and last bytes both stand (each one
  // checked whole), and "<!" or "<?", sixteen at a time.
  const size_t size = qname.size();
  const __m128i first = _mm_set1_epi8(qname.front());
  const __m128i last = _mm_set1_epi8(qname.back());
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i bang = _mm_set1_epi8('!');
  const __m128i question = _mm_set1_epi8('?');
  while (static_cast<size_t>(end - p) >= size + 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i ahead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size - 1));
    unsigned odd = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(here, lt),
                      _mm_or_si128(_mm_cmpeq_epi8(ahead, bang), _mm_cmpeq_epi8(ahead, question)))));
    unsigned candidates = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(tail, last))));
    while (odd | candidates) {
      const int i = __builtin_ctz(odd | candidates);
      const unsigned bit = 1u << i;
      const char* c = p + i;
      const bool isOdd = odd & bit;
      odd &= ~bit;
      candidates &= ~bit;
      if (c < next) continue;  // inside a tag already read
      if (isOdd) return {nullptr, c};
      if (visit(c)) return result;
    }
    p = std::max(p + 16, next);
  }
#endif
  for (const char* c = std::max(p, next); c < end;) {
    if (*c == '<') {
      if (c + 1 < end && (c[1] == '!' || c[1] == '?')) return {nullptr, c};
    } else if (*c == qname.front()) {
      if (visit(c)) return result;
      if (next > c) {
        c = next;
        continue;
      }
    }
    ++c;
  }
  return {nullptr, end};
}
