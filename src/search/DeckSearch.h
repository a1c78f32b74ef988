#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "host/Deck.h"

// One occurrence of a term in a deck, as a result row would record it.
struct DeckOccurrence {
  int slide = 0;           // 1-based
  int shape = 0;           // 1-based among the slide's top-level shapes; 0 for the notes
  const QString* text{};   // the whole text of the shape
  const QString* where{};  // for text below the top level (Slide::nested): where it sits
  int start = 0;           // 1-based position in UTF-16 code units
  int length = 0;          // in UTF-16 code units
};

// Walks a deck in the order the results list shows rows: slide, shape, term
// in list order, occurrence; a slide's nested texts (read only on request)
// after the shape they sit in, its notes last. Only shapes with a text frame
// and a non-empty text are searched; occurrences do not overlap (each search starts after the
// last character of the previous occurrence). Calls `found` once per
// occurrence and returns how many there were.
qint64 searchDeck(const Deck& deck, const QStringList& terms, bool matchCase,
                  const std::function<void(const DeckOccurrence&)>& found);
