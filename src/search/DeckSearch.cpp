/*
 * Walks a deck already in memory and passes each match to a sink. searchDeck fixes the order of
 * slides, shapes and inner texts and hands each text to searchText, which runs the matchers over
 * it one after the other. termMatchers builds those matchers beforehand, so one set serves the
 * whole deck.
 */
#include "search/DeckSearch.h"

#include "search/OccurrenceSink.h"

namespace {
void searchText(const QString& path, int slide, int shape, const QString& text, const SlidePlace* where,
                const std::vector<TermMatcher>& terms, OccurrenceSink& sink) {
  if (text.isEmpty()) return;
  for (const TermMatcher& term : terms)
    term.eachOccurrence(text, [&](const FoundRange& found) {
      // Occurrence holds references, so a sink that keeps one past this call must copy the
      // strings.
      sink.found(Occurrence{path, slide, shape, text, where, found.start, found.length, term.term(),
                            term.options()});
    });
}
}  // namespace

void searchDeck(const Deck& deck, const QString& path, const std::vector<TermMatcher>& terms, bool inside,
                OccurrenceSink& sink) {
  for (size_t i = 0; i < deck.slides.size(); ++i) {
    const Slide& s = deck.slides[i];
    const int slide = static_cast<int>(i) + 1;
    auto textsInside = [&](int shape) {
      for (const NestedText& n : s.nested)
        if (n.shape == shape) searchText(path, slide, shape, n.text, &n.where, terms, sink);
    };
    for (size_t j = 0; j < s.shapes.size(); ++j) {
      const int shape = static_cast<int>(j) + 1;
      // A shape without a text frame still uses up its number, and its inner texts are still
      // searched.
      if (s.shapes[j].hasTextFrame) searchText(path, slide, shape, s.shapes[j].text, nullptr, terms, sink);
      if (inside) textsInside(shape);
    }
    // Notes are stored under shape 0, a number j + 1 never gives.
    if (inside) textsInside(0);
  }
}

std::vector<TermMatcher> termMatchers(const QStringList& terms, const MatchOptions& options) {
  std::vector<TermMatcher> out;
  out.reserve(static_cast<size_t>(terms.size()));
  for (const QString& term : terms) out.emplace_back(term, options);
  return out;
}
