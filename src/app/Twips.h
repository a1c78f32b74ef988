#pragma once

#include <QWidget>
#include <QtMath>

// The window is designed in twips: 15 twips make one pixel at 96 dpi, and
// other screens scale by their logical dpi.
inline constexpr int twipsPerPixel = 15;
inline constexpr double designDpi = 96.0;

inline int twipsToPixels(int twips, double logicalDpi = designDpi) {
  return qRound(twips * logicalDpi / (twipsPerPixel * designDpi));
}
inline int twipsToPixels(const QWidget& widget, int twips) {
  return twipsToPixels(twips, widget.logicalDpiX());
}
