#include "search/DeckSearch.h"

#include "search/host/TextFind.h"

qint64 searchDeck(const Deck& deck, const QStringList& terms, bool matchCase,
                  const std::function<void(const DeckOccurrence&)>& found) {
  qint64 count = 0;
  for (size_t i = 0; i < deck.slides.size(); ++i) {
    const auto& shapes = deck.slides[i].shapes;
    for (size_t j = 0; j < shapes.size(); ++j) {
      const Shape& shape = shapes[j];
      if (!shape.hasTextFrame || shape.text.isEmpty()) continue;
      const qsizetype length = shape.text.size();
      for (const QString& term : terms) {
        auto hit = findInText(shape.text, term, matchCase, 0);
        while (hit && hit->length > 0) {
          found({static_cast<int>(i) + 1, static_cast<int>(j) + 1, &shape.text, hit->start, hit->length});
          ++count;
          const int last = hit->start + hit->length - 1;  // position of the occurrence's last character
          if (last >= length) break;
          hit = findInText(shape.text, term, matchCase, last);
        }
      }
    }
  }
  return count;
}
