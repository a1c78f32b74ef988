#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "readers/ShapeBox.h"
#include "readers/SlidePlace.h"

// How a slide looks, as far as the slide viewer draws it: every shape in
// drawing order, group members placed through their groups, table cells in
// their grid, and texts with their paragraph levels, margins, bullets and
// fonts. Read only to show a slide (ReadDetail::Display), never to search.
// Lengths are in EMU, font sizes and spacing in hundredths of a point. Each
// reader gives what its format holds; what it leaves out keeps the defaults.

struct BulletLook {
  enum class Kind { None, Character, Number };
  Kind kind = Kind::None;
  QString character;  // Character: as the file gives it (a symbol font's own code, too)
  QString font;       // the bullet's own typeface; empty: the text's
  // Number: the scheme in the .pptx family's names ("arabicPeriod",
  // "romanUcParenR", "alphaLcParenBoth", ...), counted from startAt.
  QString numbering;
  int startAt = 1;
  int sizePercent = 100;  // of the paragraph's first text
};

struct ParagraphLook {
  enum class Align { Left, Centre, Right, Justify };
  int start = 0;   // in TextLook::text, in UTF-16 code units
  int length = 0;  // without the CR after it
  int level = 0;   // outline level, 0 for the first
  // Where the lines after the first start, from the text's left edge, and
  // where the first starts relative to that (negative: a hanging bullet).
  qint64 marginLeft = 0;
  qint64 indent = 0;
  Align align = Align::Left;
  bool rightToLeft = false;
  int spaceBefore = 0;  // hundredths of a point
  int lineSpacingPercent = 100;
  // The size of its text where no run gives one: an empty paragraph's line.
  int defaultSize = 0;  // hundredths of a point; 0 when not known
  BulletLook bullet;
};

struct RunLook {
  int start = 0;  // in TextLook::text
  int length = 0;
  int size = 0;  // hundredths of a point; 0 when not known
  QString font;  // typeface; empty when not known
  // The typeface a .pptx names for symbol characters ("Symbol", "Wingdings").
  QString symbolFont;
  bool bold = false, italic = false, underline = false;
};

struct TextLook {
  enum class Anchor { Top, Middle, Bottom };
  // Exactly the text the searches see: paragraphs joined by CR, line breaks
  // as VT, so that a found position marks the same characters here.
  QString text;
  std::vector<ParagraphLook> paragraphs;  // one per paragraph, in order
  std::vector<RunLook> runs;              // in order, not overlapping; text outside them has the defaults
  qint64 insetLeft = 91440, insetTop = 45720, insetRight = 91440, insetBottom = 45720;
  Anchor anchor = Anchor::Top;
  bool wrap = true;
  // The presentation application shrinks the text to fit its box; the file
  // may say by how much (percent times 1000, as .pptx files write it).
  bool shrinkToFit = false;
  int fontScale = 100000;
  int lineSpacingReduction = 0;
  // Text turned within its box (vertical text), degrees clockwise.
  int rotation = 0;
};

struct TableLook {
  struct Cell {
    int row = 0, column = 0;  // from 0, in the grid
    int rowSpan = 1, columnSpan = 1;
    SlidePlace where;  // its place as the searches know it ("table r2c3")
    TextLook text;
  };
  std::vector<qint64> columns;  // widths, left to right
  std::vector<qint64> rows;     // heights as the file gives them; a row grows to its text
  std::vector<Cell> cells;      // every cell not covered by a merged one
};

struct ShapeLook {
  enum class Kind { Text, Picture, Chart, Diagram, Media, Table, Group, Line, Shape, Object };
  Kind kind = Kind::Shape;
  int shape = 0;     // 1-based number of the top-level shape it is or sits in
  SlidePlace where;  // the top-level shape itself, or its place in it ("group 2.1")
  bool placed = false;
  ShapeBox box;         // on the slide, the groups around it applied
  double rotation = 0;  // degrees clockwise about the box's centre
  // Drawn with an outline of its own: a drawn shape, not a text box or placeholder.
  bool outlined = false;
  std::optional<TextLook> text;  // a shape with a text frame (empty or not)
  std::optional<TableLook> table;

  // Placed with room for a text: a box without width or height shows none.
  bool placedWithRoom() const { return placed && box.cx > 0 && box.cy > 0; }
};

struct SlideLook {
  // In drawing order: what comes later covers what came before. A group
  // comes before its members.
  std::vector<ShapeLook> shapes;
};

struct Slide;

// A text as one plain paragraph per paragraph of it, nothing else known.
TextLook plainTextLook(const QString& text);

// The look of a slide read without one: each top-level shape where the deck
// has it, texts plain.
SlideLook plainSlideLook(const Slide& slide);

// Makes a look read from a file agree with the texts the searches read from
// it: a text that differs is replaced by the searched one, plain; a look
// that does not number the slide's top-level shapes alike is replaced by
// plainSlideLook; a top-level shape without a box takes the deck's.
void reconcileLook(SlideLook& look, const Slide& slide);

// Where the text of a place of a slide is drawn: the shape (shape from 1,
// `where` the top-level shape itself or a group member) and, for a table's
// cell, the cell in that table.
struct LookPlace {
  const ShapeLook* shape = nullptr;
  const TableLook::Cell* cell = nullptr;
  // The text drawn there, or none.
  const TextLook* text() const;
};
LookPlace findLookPlace(const SlideLook& look, int shape, const SlidePlace& where);
