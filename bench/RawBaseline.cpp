/*
 * Walks the zip directory of each deck by hand, inflates the parts wanted and counts the needle in
 * their raw bytes. The decompressor and both buffers are reused from file to file, which keeps
 * allocation out of the measurement. Files that cannot be opened or have no directory record are
 * passed over.
 */
#include "RawBaseline.h"

#include <libdeflate.h>

#include <QFile>
#include <cstring>
#include <string_view>
#include <vector>

namespace {
// Zip fields are little-endian and may lie at odd addresses, so they are put together byte by
// byte.
quint16 u16(const uchar* p) {
  return quint16(p[0] | (p[1] << 8));
}
quint32 u32(const uchar* p) {
  return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// Asks for at least one character between prefix and suffix: "ppt/slides/slide1.xml" passes,
// "ppt/slides/slide.xml" does not.
bool isPart(std::string_view name, std::string_view prefix) {
  return name.size() > prefix.size() + 4 && name.substr(0, prefix.size()) == prefix &&
         name.substr(name.size() - 4) == ".xml";
}

bool isSlidePart(std::string_view name) {
  return isPart(name, "ppt/slides/slide");
}

bool isDeepPart(std::string_view name) {
  return isPart(name, "ppt/notesSlides/notesSlide") || isPart(name, "ppt/diagrams/data") ||
         isPart(name, "ppt/diagrams/drawing") || isPart(name, "ppt/charts/chart");
}

// Matches do not overlap. The needle must not be empty, or the search would never move on.
qint64 countMatches(std::string_view hay, std::string_view needle) {
  qint64 n = 0;
  for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + needle.size()))
    ++n;
  return n;
}
}  // namespace

RawBaselineResult rawInflateAndScan(const QStringList& files, const QByteArray& needle, bool deepParts) {
  RawBaselineResult result;
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  std::vector<char> out;
  const std::string_view needleView(needle.constData(), size_t(needle.size()));
  std::vector<uchar> whole;
  for (const QString& path : files) {
    // Read whole into one reused buffer: for decks of this size the cheapest
    // way in (mapping costs a page fault per 4 KiB and an unmap).
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const qint64 size = file.size();
    whole.resize(size_t(size));
    if (size < 22 || file.read(reinterpret_cast<char*>(whole.data()), size) != size) continue;
    const uchar* base = whole.data();
    // End of central directory: the last 22+ bytes (no archive comment in generated decks).
    qint64 eocd = size - 22;
    while (eocd >= 0 && u32(base + eocd) != 0x06054b50) --eocd;
    if (eocd < 0) continue;
    // The end record holds the number of entries at offset 10 and the start of the central
    // directory at offset 16.
    const quint32 entries = u16(base + eocd + 10);
    qint64 at = u32(base + eocd + 16);
    for (quint32 i = 0; i < entries && at + 46 <= size; ++i) {
      const uchar* cd = base + at;
      const quint16 method = u16(cd + 10);
      const quint32 compSize = u32(cd + 20), rawSize = u32(cd + 24);
      const quint16 nameLen = u16(cd + 28), extraLen = u16(cd + 30), commentLen = u16(cd + 32);
      const quint32 local = u32(cd + 42);
      const std::string_view name(reinterpret_cast<const char*>(cd + 46), nameLen);
      // Moved on before the checks below, so that an entry skipped with `continue` still leads to
      // the next one.
      at += 46 + nameLen + extraLen + commentLen;
      if (!(isSlidePart(name) || (deepParts && isDeepPart(name))) || local + 30 > size) continue;
      const uchar* lh = base + local;
      // The local header has name and extra lengths of its own, which may differ from those in the
      // directory. A header at 0 with a 21-byte name and no extra field puts the data at 51.
      const qint64 data = local + 30 + u16(lh + 26) + u16(lh + 28);
      if (data + compSize > size) continue;
      out.resize(rawSize);
      if (method == 0) {
        std::memcpy(out.data(), base + data, rawSize);
      } else if (libdeflate_deflate_decompress(inflater, base + data, compSize, out.data(), rawSize,
                                               nullptr) != LIBDEFLATE_SUCCESS) {
        continue;
      }
      result.slideXmlBytes += rawSize;
      // A needle split across two runs has markup in between and is not counted here.
      result.matches += countMatches(std::string_view(out.data(), rawSize), needleView);
    }
    ++result.decks;
  }
  libdeflate_free_decompressor(inflater);
  return result;
}
