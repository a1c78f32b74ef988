/*
 * Builds plain looks out of a slide's searched texts, finds where a place is drawn, and brings a
 * look read from a file into line with those texts. The plain builders are also what reconciling
 * falls back on, for a single text or for the whole slide. Throughout, the searched text wins over
 * the look's, because positions found by a search are applied to the look's text.
 */
#include "readers/SlideLook.h"

#include "readers/Deck.h"

TextLook plainTextLook(const QString& text) {
  TextLook look;
  look.text = text;
  int start = 0;
  while (true) {
    // "ab\rc" gives paragraphs (0, 2) and (3, 1). An empty text still gives one paragraph of
    // length 0, and a CR at the end gives an empty last one.
    const qsizetype end = text.indexOf(QChar(u'\r'), start);
    ParagraphLook paragraph;
    paragraph.start = start;
    paragraph.length = static_cast<int>((end < 0 ? text.size() : end) - start);
    look.paragraphs.push_back(paragraph);
    if (end < 0) break;
    start = static_cast<int>(end) + 1;
  }
  return look;
}

SlideLook plainSlideLook(const Slide& slide) {
  SlideLook look;
  look.shapes.reserve(slide.shapes.size());
  for (size_t i = 0; i < slide.shapes.size(); ++i) {
    const Shape& shape = slide.shapes[i];
    ShapeLook s;
    s.kind = shape.hasTextFrame ? ShapeLook::Kind::Text : ShapeLook::Kind::Shape;
    s.shape = static_cast<int>(i) + 1;
    s.placed = shape.hasBox;
    s.box = shape.box;
    if (shape.hasTextFrame) s.text = plainTextLook(shape.text);
    look.shapes.push_back(std::move(s));
  }
  return look;
}

const TextLook* LookPlace::text() const {
  if (cell) return &cell->text;
  if (shape && shape->text) return &*shape->text;
  return nullptr;
}

// The pointers returned lead into `look`, so they hold only while its shapes and cells stay in
// place. Several entries can share one shape number, a group and its members for instance, so a
// mismatch moves on to the next entry.
LookPlace findLookPlace(const SlideLook& look, int shape, const SlidePlace& where) {
  for (const ShapeLook& s : look.shapes) {
    if (s.shape != shape) continue;
    if (s.where == where) return {&s, nullptr};
    if (!s.table) continue;
    for (const TableLook::Cell& cell : s.table->cells)
      if (cell.where == where) return {&s, &cell};
  }
  return {};
}

namespace {
// The text the searches read at a nested place, or none.
const QString* nestedTextAt(const Slide& slide, int shape, const SlidePlace& where) {
  for (const NestedText& n : slide.nested)
    if (n.shape == shape && n.where == where) return &n.text;
  return nullptr;
}

// Paragraphs and runs are offsets into the old text, so a differing text is replaced together with
// them, and its other settings return to their defaults.
void agreeWith(TextLook& look, const QString& searched) {
  if (look.text != searched) look = plainTextLook(searched);
}
}  // namespace

// Top-level entries must be numbered 1, 2, 3 and so on in the look's order, and be as many as the
// slide's shapes. Numbers 1, 3 set the count to -1, which no size equals, so the plain look is
// taken.
void reconcileLook(SlideLook& look, const Slide& slide) {
  int topLevel = 0;
  for (const ShapeLook& s : look.shapes)
    if (s.where.isShapeItself()) {
      ++topLevel;
      if (s.shape != topLevel) topLevel = -1;  // numbered otherwise: not to be trusted
      if (topLevel < 0) break;
    }
  if (topLevel != static_cast<int>(slide.shapes.size())) {
    look = plainSlideLook(slide);
    return;
  }
  for (ShapeLook& s : look.shapes) {
    const Shape& top = slide.shapes[static_cast<size_t>(s.shape - 1)];
    if (s.where.isShapeItself()) {
      if (!s.placed && top.hasBox) s.placed = true, s.box = top.box;
      if (!top.hasTextFrame) {
        s.text.reset();  // nothing of it is searched, so nothing of it is shown as text
      } else if (!s.text) {
        s.text = plainTextLook(top.text);
      } else {
        agreeWith(*s.text, top.text);
      }
    } else if (s.text && !s.text->text.isEmpty()) {
      // A slide without nested texts offers nothing to compare with, so the member then keeps the
      // text its look has.
      if (const QString* searched = nestedTextAt(slide, s.shape, s.where)) agreeWith(*s.text, *searched);
    }
    // Applies to tables at the top level and inside groups alike; a cell with no searched text is
    // left as it is.
    if (s.table)
      for (TableLook::Cell& cell : s.table->cells)
        if (const QString* searched = nestedTextAt(slide, s.shape, cell.where))
          agreeWith(cell.text, *searched);
  }
}
