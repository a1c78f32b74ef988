/*
 * Checks a cursor file's directory and returns the size and hot spot of its first entry; further
 * entries are only counted and must fit in the bytes.
 */
#include "chrome/CursorFile.h"

#include <QtEndian>

#include "base/Failure.h"

namespace {
constexpr int directorySize = 6;  // reserved, type, count
constexpr int entrySize = 16;
constexpr quint16 cursorType = 2;

// Does no bounds check: the caller must have compared the size first.
quint16 u16At(const QByteArray& bytes, int offset) {
  return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + offset);
}
quint32 u32At(const QByteArray& bytes, int offset) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + offset);
}
[[noreturn]] void invalid() {
  throw Failure(QStringLiteral("Invalid picture"));
}
}  // namespace

namespace CursorFile {

CursorFileHeader parseHeader(const QByteArray& bytes) {
  if (bytes.size() < directorySize + entrySize) invalid();
  if (u16At(bytes, 0) != 0 || u16At(bytes, 2) != cursorType) invalid();
  CursorFileHeader header;
  header.imageCount = u16At(bytes, 4);
  // Two images, for example, need 6 + 16 * 2 = 38 bytes.
  if (header.imageCount == 0 || bytes.size() < directorySize + entrySize * qsizetype(header.imageCount))
    invalid();
  const int entry = directorySize;
  // The cast keeps sizes from 128 up from turning negative where char is signed.
  header.width = static_cast<uchar>(bytes[entry]) == 0 ? 256 : static_cast<uchar>(bytes[entry]);
  header.height = static_cast<uchar>(bytes[entry + 1]) == 0 ? 256 : static_cast<uchar>(bytes[entry + 1]);
  header.hotSpot = QPoint(u16At(bytes, entry + 4), u16At(bytes, entry + 6));
  const quint32 size = u32At(bytes, entry + 8);
  const quint32 offset = u32At(bytes, entry + 12);
  // The offset is tested before the subtraction, which therefore cannot wrap, while offset + size
  // could. In 100 bytes, offset 60 leaves room for a size of at most 40.
  if (size == 0 || offset < quint32(directorySize + entrySize) || offset > quint32(bytes.size()) ||
      size > quint32(bytes.size()) - offset)
    invalid();
  // A hot spot outside the picture would point nowhere; keep it on the picture.
  header.hotSpot.setX(qMin(header.hotSpot.x(), header.width - 1));
  header.hotSpot.setY(qMin(header.hotSpot.y(), header.height - 1));
  return header;
}

}  // namespace CursorFile
