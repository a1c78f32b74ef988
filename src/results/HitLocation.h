#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "base/TermMatcher.h"
#include "readers/Deck.h"
#include "results/ShownHit.h"

// Where a slide shows a hit: the shape (or table cell) whose drawn text holds
// it, or nowhere, in which case the viewer shows the text under the slide.
struct HitLocation {
  LookPlace place;       // none when the slide does not draw the text
  bool onSlide = false;  // drawn on the slide: the place has a text and a position
  int shape = 0;
  SlidePlace where;
  QString text;  // the text the occurrence is in, as searched
  // The occurrence's characters in `text`: (0-based start, length), one
  // range when the row says which, else every occurrence of its term.
  std::vector<std::pair<int, int>> ranges;
  // What the band under the slide calls the place ("Shape 3", "Shape 2, table r2c3", "Speaker notes").
  QString label;
};

// Finds a hit on its slide in a deck read for showing (or its plain look).
// A place the row names is taken as it is; a row without one is found by
// its text: the first top-level shape with that text, else the first text
// inside a shape. A place the deck does not have keeps the row's text.
HitLocation locateHit(const Slide& slide, const SlideLook& look, const ShownHit& hit);

// What the band under the slide calls a place in top-level shape `shape`:
// "Shape 3", "Shape 2, table r2c3", "Speaker notes".
QString placeLabel(int shape, const SlidePlace& where);

// A row's term made ready to be marked under the options it was found with;
// none when it cannot be (a pattern that is not one, as no row's is).
std::optional<TermMatcher> termToMark(const QString& term, const MatchOptions& options);
// Every occurrence of `term` in `text`, as (0-based start, length), as the
// searches find them; those before the place where a pattern reaches its
// match limit, if it does.
std::vector<std::pair<int, int>> occurrencesOf(const QString& text, const TermMatcher& term);
