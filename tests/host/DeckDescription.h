#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "readers/Deck.h"

// A plain description of a deck, from which each format's test builder makes
// a file: slides of shapes in order. A text box's paragraphs may hold line
// breaks as VT (U+000B).
struct DescribedShape {
  enum Kind {
    TextBox,  // a shape with a text frame; no paragraphs or one empty one: an empty frame
    Picture,  // a shape without text
    Table,    // a table holding `paragraphs` in its cells (no text frame of its own)
    Group,    // a group whose members hold `paragraphs` (no text frame of its own)
  };
  Kind kind = TextBox;
  QStringList paragraphs;
  ShapeBox box{914400, 914400, 3657600, 914400};

  // The text the host reports for this shape.
  QString text() const { return kind == TextBox ? paragraphs.join(QChar(0x0D)) : QString(); }
  bool hasTextFrame() const { return kind == TextBox; }
};

struct DescribedSlide {
  std::vector<DescribedShape> shapes;
};

struct DeckDescription {
  std::vector<DescribedSlide> slides;
};

inline DescribedShape textBox(QStringList paragraphs) {
  DescribedShape s;
  s.paragraphs = std::move(paragraphs);
  return s;
}

inline DescribedShape shapeOf(DescribedShape::Kind kind, QStringList paragraphs = {}) {
  DescribedShape s;
  s.kind = kind;
  s.paragraphs = std::move(paragraphs);
  return s;
}
