/*
 * Builds the output lines as UTF-8 bytes in two notations: tab-separated lines, where
 * appendEscaped() treats the shape's text, and JSON objects, whose string values pass through
 * jsonString(). Tab-separated occurrences are appended to the caller's buffer, while the other
 * line functions return a new array. In the tab-separated form the path is written as it is; only
 * the shape's text is escaped.
 */
#include "cli/FindOutput.h"

#include <charconv>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The text in UTF-8 at the end of `out`, with backslash, TAB, CR, LF and VT escaped.
void appendEscaped(QByteArray& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const qsizetype start = out.size();
  // At most two bytes for each: written in place, then cut to length.
  out.resize(start + utf8.size() * 2);
  // Taken after the resize, which may move the buffer.
  char* w = out.data() + start;
  const char* p = utf8.constData();
  const char* const end = p + utf8.size();
  while (p < end) {
#ifdef __SSE2__
    // Sixteen bytes at a time up to the next one that may need escaping (a
    // control character up to CR, or a backslash), which most texts have few of.
    for (; end - p >= 16; p += 16, w += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // min(v, 13) equals v just for bytes up to 13. The comparison is unsigned, so UTF-8 bytes
      // from 0x80 up are not picked.
      const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8('\r')), v),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
      // Stored before the mask is known. At most two bytes are written per byte read, so with 16
      // left to read at least 32 are free at `w`; what is stored from the special byte on is
      // written over later.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
      if (const int mask = _mm_movemask_epi8(special)) {
        // For `ab` followed by a TAB the lowest set bit is 2: two bytes are kept, and the switch
        // below handles the TAB.
        const int plain = __builtin_ctz(static_cast<unsigned>(mask));
        p += plain;
        w += plain;
        break;
      }
    }
    // The block loop can end exactly at `end`, as for 16 plain bytes; the read below would then go
    // past the text.
    if (p == end) break;
#endif
    const char c = *p++;
    char escape = 0;
    switch (c) {
      case '\\':
        escape = '\\';
        break;
      case '\t':
        escape = 't';
        break;
      case '\r':
        escape = 'r';
        break;
      case '\n':
        escape = 'n';
        break;
      case '\v':
        escape = 'v';
        break;
      // Also takes control characters that stop the block loop but have no escape here, such as
      // 0x01.
      default:
        *w++ = c;
        continue;
    }
    *w++ = '\\';
    *w++ = escape;
  }
  out.truncate(w - out.data());
}

}  // namespace

void appendOccurrenceLine(QByteArray& out, QByteArrayView pathUtf8, int slide, const QString& text) {
  // An int needs at most 11 characters with its sign. to_chars() writes no terminating zero, so
  // the length is passed on.
  char number[16];
  const auto end = std::to_chars(number, number + sizeof number, slide).ptr;
  out.append(pathUtf8).append('\t').append(number, end - number).append('\t');
  appendEscaped(out, text);
  out.append('\n');
}

QByteArray jsonString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  QByteArray out;
  out.reserve(utf8.size() + 2);
  out += '"';
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static const char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[(c >> 4) & 0xF];
          out += hex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

QByteArray dumpLine(const QString& path, int slide, int shape, const Shape& s) {
  return "{\"file\":" + jsonString(path) + ",\"slide\":" + QByteArray::number(slide) +
         ",\"shape\":" + QByteArray::number(shape) +
         ",\"hasTextFrame\":" + (s.hasTextFrame ? "true" : "false") + ",\"text\":" + jsonString(s.text) +
         "}\n";
}

QByteArray dumpInsideLine(const QString& path, int slide, const NestedText& inside) {
  return "{\"file\":" + jsonString(path) + ",\"slide\":" + QByteArray::number(slide) +
         ",\"shape\":" + QByteArray::number(inside.shape) + ",\"text\":" + jsonString(inside.text) +
         ",\"where\":" + jsonString(inside.where.name()) + "}\n";
}

QByteArray occurrenceJson(const QString& path, int slide, int shape, const QString& text, int start,
                          int length, const SlidePlace* where) {
  QByteArray line = "{\"file\":" + jsonString(path) + ",\"slide\":" + QByteArray::number(slide) +
                    ",\"shape\":" + QByteArray::number(shape) + ",\"text\":" + jsonString(text) +
                    ",\"start\":" + QByteArray::number(start) + ",\"length\":" + QByteArray::number(length);
  // A null `where` leaves the key out altogether.
  if (where) line += ",\"where\":" + jsonString(where->name());
  return line + "}\n";
}

QByteArray countLine(const QString& path, qint64 count) {
  return path.toUtf8() + '\t' + QByteArray::number(count) + '\n';
}

QByteArray countJson(const QString& path, qint64 count) {
  return "{\"file\":" + jsonString(path) + ",\"count\":" + QByteArray::number(count) + "}\n";
}
