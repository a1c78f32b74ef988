#include "search/DeckSearch.h"

#include "host/TextFind.h"

namespace {
// Every occurrence of every term in one text, in term order, then position.
qint64 searchText(const QString& text, const QStringList& terms, bool matchCase, DeckOccurrence at,
                  const std::function<void(const DeckOccurrence&)>& found) {
  qint64 count = 0;
  const qsizetype length = text.size();
  at.text = &text;
  for (const QString& term : terms) {
    auto hit = findInText(text, term, matchCase, 0);
    while (hit && hit->length > 0) {
      at.start = hit->start;
      at.length = hit->length;
      found(at);
      ++count;
      const int last = hit->start + hit->length - 1;  // position of the occurrence's last character
      if (last >= length) break;
      hit = findInText(text, term, matchCase, last);
    }
  }
  return count;
}
}  // namespace

qint64 searchDeck(const Deck& deck, const QStringList& terms, bool matchCase,
                  const std::function<void(const DeckOccurrence&)>& found) {
  qint64 count = 0;
  for (size_t i = 0; i < deck.slides.size(); ++i) {
    const Slide& slide = deck.slides[i];
    const int number = static_cast<int>(i) + 1;
    size_t nested = 0;
    auto searchNested = [&](int shape) {
      for (; nested < slide.nested.size() && (shape == 0 || slide.nested[nested].shape == shape); ++nested) {
        const NestedText& n = slide.nested[nested];
        if (n.text.isEmpty()) continue;
        DeckOccurrence at{number, n.shape, nullptr, &n.where, 0, 0};
        count += searchText(n.text, terms, matchCase, at, found);
      }
    };
    for (size_t j = 0; j < slide.shapes.size(); ++j) {
      const Shape& shape = slide.shapes[j];
      const int shapeNumber = static_cast<int>(j) + 1;
      if (shape.hasTextFrame && !shape.text.isEmpty())
        count += searchText(shape.text, terms, matchCase,
                            DeckOccurrence{number, shapeNumber, nullptr, nullptr, 0, 0}, found);
      searchNested(shapeNumber);
    }
    searchNested(0);  // the notes, and anything not placed after a shape
  }
  return count;
}
