#pragma once

#include <QtGlobal>

// Where a shape sits on its slide: the top-left corner and the size, in EMU
// (914400 per inch), the unit of the file formats.
struct ShapeBox {
  qint64 x = 0, y = 0, cx = 0, cy = 0;
};
