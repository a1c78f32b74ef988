#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

#include "readers/ShapeBox.h"
#include "readers/SlideLook.h"
#include "readers/SlidePlace.h"

// What a presentation holds for searching and showing, as the host reports it.
// Lengths are in EMU (914400 per inch), the unit of the file formats.

struct Shape {
  // Only shapes that carry a text frame are searched.
  bool hasTextFrame = false;
  // Paragraphs joined by CR (U+000D), line breaks inside a paragraph as VT (U+000B).
  QString text;
  // Position and size on the slide, own or inherited from the layout/master.
  bool hasBox = false;
  ShapeBox box;
};

// Text below the top level of a slide, or in its speaker notes.
struct NestedText {
  int shape = 0;  // 1-based number of the top-level shape it sits in; 0 for the notes
  // Where in that shape: a group member, a table cell, a diagram's text, a
  // chart, or the notes; never the shape itself.
  SlidePlace where;
  QString text;  // as a shape's text: paragraphs joined by CR, line breaks as VT
};

struct Slide {
  std::vector<Shape> shapes;  // top-level shapes in document order
  // Read with ReadDetail::Deep and Display only, by shape and then in document order, the notes last.
  std::vector<NestedText> nested;
  // Read with ReadDetail::Display only.
  SlideLook look;
};

// How much of a deck a reader takes: searching needs only the texts; showing
// a slide also needs where its shapes sit, which for a .pptx can mean reading
// the layouts and masters too.
// Deep also reads the text inside groups, tables, diagrams and charts and the
// speaker notes, which searches look at only on request.
// Display reads everything WithBoxes and Deep read and how each slide looks
// (Slide::look), for the slide viewer only.
enum class ReadDetail { TextOnly, WithBoxes, Deep, Display };

struct Deck {
  std::vector<Slide> slides;  // in presentation order
  // False when read with ReadDetail::TextOnly by a reader for which boxes cost
  // extra; shapes then may lack the boxes they inherit.
  bool boxesRead = true;
  // True when read with ReadDetail::Display: every slide has its look.
  bool looksRead = false;
  qint64 slideWidth = 9144000;  // 10 in x 7.5 in unless the file says otherwise
  qint64 slideHeight = 6858000;
};
