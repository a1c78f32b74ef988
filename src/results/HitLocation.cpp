#include "results/HitLocation.h"

#include "base/Failure.h"

std::optional<TermMatcher> termToMark(const QString& term, const MatchOptions& options) {
  try {
    return TermMatcher(term, options);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

std::vector<std::pair<int, int>> occurrencesOf(const QString& text, const TermMatcher& term) {
  std::vector<std::pair<int, int>> out;
  try {
    term.eachOccurrence(text,
                        [&](const FoundRange& found) { out.emplace_back(found.start - 1, found.length); });
  } catch (const Failure&) {
    // A pattern past its match limit: what it found before stays marked.
  }
  return out;
}

QString placeLabel(int shape, const SlidePlace& where) {
  if (where.isNotes()) return QStringLiteral("Speaker notes");
  if (where.isShapeItself()) return QStringLiteral("Shape %1").arg(shape);
  return QStringLiteral("Shape %1, %2").arg(shape).arg(where.name());
}

namespace {

// The searched text at a place, if the slide has it. A place may hold
// several texts (a chart's title, series names and labels are all "chart"):
// the one that reads as the row does, else the first.
const QString* searchedTextAt(const Slide& slide, int shape, const SlidePlace& where,
                              const QString& rowText) {
  if (where.isShapeItself()) {
    if (shape >= 1 && shape <= static_cast<int>(slide.shapes.size()) &&
        slide.shapes[static_cast<size_t>(shape - 1)].hasTextFrame)
      return &slide.shapes[static_cast<size_t>(shape - 1)].text;
    return nullptr;
  }
  const QString* first = nullptr;
  for (const NestedText& n : slide.nested) {
    if (n.shape != shape || n.where != where) continue;
    if (n.text == rowText) return &n.text;
    if (!first) first = &n.text;
  }
  return first;
}
}  // namespace

HitLocation locateHit(const Slide& slide, const SlideLook& look, const ShownHit& hit) {
  HitLocation out;
  out.text = hit.text;
  if (hit.known) {
    out.shape = hit.shape;
    out.where = hit.where;
    if (const QString* text = searchedTextAt(slide, hit.shape, hit.where, hit.text)) out.text = *text;
  } else {
    // The first text on the slide that reads as the row does.
    bool found = false;
    for (size_t i = 0; i < slide.shapes.size() && !found; ++i)
      if (slide.shapes[i].hasTextFrame && slide.shapes[i].text == hit.text)
        out.shape = static_cast<int>(i) + 1, found = true;
    for (size_t i = 0; i < slide.nested.size() && !found; ++i)
      if (slide.nested[i].text == hit.text)
        out.shape = slide.nested[i].shape, out.where = slide.nested[i].where, found = true;
  }
  out.label = placeLabel(out.shape, out.where);
  // The row's characters where its text is still the one found; in a text
  // that has changed since (the file was replaced), the term wherever it is
  // now, matched as the row's was.
  const bool sameText = hit.text.isEmpty() || out.text == hit.text;
  if (hit.known && sameText && hit.start >= 0 && hit.start + hit.length <= out.text.size())
    out.ranges.emplace_back(hit.start, hit.length);
  else if (const std::optional<TermMatcher> term = termToMark(hit.term, hit.options))
    out.ranges = occurrencesOf(out.text, *term);
  if (out.shape > 0 || !out.where.isShapeItself()) {
    out.place = findLookPlace(look, out.shape, out.where);
    const TextLook* text = out.place.text();
    out.onSlide = text && text->text == out.text && out.place.shape->placedWithRoom();
    if (!text || text->text != out.text) out.place = {};
  }
  return out;
}
