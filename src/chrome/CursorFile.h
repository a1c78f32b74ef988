#pragma once

#include <QByteArray>
#include <QPoint>

// The header of a Windows cursor file (.cur): an icon directory whose entries
// carry the hot spot in place of the colour planes and bit count. The picture
// itself is decoded by Qt's icon reader.
struct CursorFileHeader {
  int imageCount = 0;
  int width = 0;  // of the first image; 0 in the file means 256
  int height = 0;
  QPoint hotSpot;  // of the first image
};

namespace CursorFile {
// Throws Failure ("Invalid picture") when the bytes are not a cursor file.
CursorFileHeader parseHeader(const QByteArray& bytes);
}  // namespace CursorFile
