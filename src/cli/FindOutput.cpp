#include "cli/FindOutput.h"

namespace {

QByteArray escapedText(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // At most two bytes for each: written in place, then cut to length.
  QByteArray out(utf8.size() * 2, Qt::Uninitialized);
  char* w = out.data();
  for (const char c : utf8) {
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
      default:
        *w++ = c;
        continue;
    }
    *w++ = '\\';
    *w++ = escape;
  }
  out.truncate(w - out.data());
  return out;
}

}  // namespace

QByteArray occurrenceLine(const QString& path, int slide, const QString& text) {
  return path.toUtf8() + '\t' + QByteArray::number(slide) + '\t' + escapedText(text) + '\n';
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

QByteArray occurrenceJson(const QString& path, int slide, int shape, const QString& text, int start,
                          int length, const QString* where) {
  QByteArray line = "{\"file\":" + jsonString(path) + ",\"slide\":" + QByteArray::number(slide) +
                    ",\"shape\":" + QByteArray::number(shape) + ",\"text\":" + jsonString(text) +
                    ",\"start\":" + QByteArray::number(start) + ",\"length\":" + QByteArray::number(length);
  if (where) line += ",\"where\":" + jsonString(*where);
  return line + "}\n";
}

QByteArray countLine(const QString& path, qint64 count) {
  return path.toUtf8() + '\t' + QByteArray::number(count) + '\n';
}

QByteArray countJson(const QString& path, qint64 count) {
  return "{\"file\":" + jsonString(path) + ",\"count\":" + QByteArray::number(count) + "}\n";
}
