#pragma once

#include <QString>

// A deck of the kind that costs most to read per byte: a few slides, each of
// thousands of freeform shapes with long paths, as maps, plans and traced
// drawings are saved; a title on each slide and text in a few shapes only.
// The same bytes every time.
struct DrawingDeckLayout {
  int slides = 3;
  int shapes = 1200;    // freeform shapes per slide
  int segments = 20;    // path segments per shape
  int textEvery = 300;  // one shape in this many holds text
};

// Writes the deck to `path` unless a deck of this layout is there already; the path.
QString drawingDeckIn(const QString& folder, const DrawingDeckLayout& layout = {});
