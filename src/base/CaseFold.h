#pragma once

#include <QChar>

// One code point folded as searching without regard to case folds it: by
// Unicode simple case folding, which maps ASCII only to ASCII (A-Z to a-z).
// The search and the deck store's text index both fold with this, so that
// the index finds a deck wherever the search finds the term.
inline char32_t foldedCodePoint(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
  return QChar::toCaseFolded(c);
}
