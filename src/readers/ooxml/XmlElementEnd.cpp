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

// The first "<!" or "<?" in [from, to), or `to`: what may hide tags (a
// comment, a CDATA section, a processing instruction). Both are rare in
// package parts, so each byte is found with memchr, at its speed.
const char* firstHidingMarkup(const char* from, const char* to) {
  const char* first = to;
  for (const char c : {'!', '?'}) {
    for (const char* q = from; q < first;) {
      const void* hit = std::memchr(q, c, static_cast<size_t>(first - q));
      if (!hit) break;
      const char* h = static_cast<const char*>(hit);
      if (h > from && h[-1] == '<') {
        first = h - 1;
        break;
      }
      q = h + 1;
    }
  }
  return first;
}

}  // namespace

XmlElementEnd findXmlElementEnd(const char* p, const char* end, std::string_view qname) {
  if (qname.empty()) return {nullptr, p};
  const char* const start = p;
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
  // The search looks at names only; what may hide tags before the place it
  // ends at is looked for afterwards, and makes it give up there instead.
  auto checked = [&](const char* upTo) -> XmlElementEnd {
    const char* hiding = firstHidingMarkup(start, upTo);
    if (hiding != upTo) return {nullptr, hiding};
    return result.after ? result : XmlElementEnd{nullptr, upTo};
  };
#ifdef __SSE2__
  // Places where the name's first and last bytes both stand (each one
  // checked whole), thirty-two at a time.
  const size_t size = qname.size();
  const __m128i first = _mm_set1_epi8(qname.front());
  const __m128i last = _mm_set1_epi8(qname.back());
  auto candidatesAt = [&](const char* at) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + size - 1));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(tail, last))));
  };
  while (static_cast<size_t>(end - p) >= size + 31) {
    unsigned candidates = candidatesAt(p) | (candidatesAt(p + 16) << 16);
    while (candidates) {
      const char* c = p + __builtin_ctz(candidates);
      candidates &= candidates - 1;
      if (c < next) continue;  // inside a tag already read
      if (visit(c)) return checked(result.after ? result.after : result.stop);
    }
    p = std::max(p + 32, next);
  }
#endif
  for (const char* c = std::max(p, next); c < end;) {
    if (*c == qname.front()) {
      if (visit(c)) return checked(result.after ? result.after : result.stop);
      if (next > c) {
        c = next;
        continue;
      }
    }
    ++c;
  }
  return checked(end);
}
