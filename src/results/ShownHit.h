#pragma once

#include <QString>
#include <optional>

#include "base/FileAccess.h"
#include "base/MatchOptions.h"
#include "readers/SlidePlace.h"

struct ResultRow;

// The occurrence a result row stands for, as the slide viewer shows it: the
// slide, the shape and the place in it, and the characters. A row that does
// not say where its occurrence is (known false) is looked for by its text;
// every occurrence of the term in that text then counts.
struct ShownHit {
  int slide = 0;  // 1-based
  bool known = false;
  int shape = 0;     // 1-based top-level shape; 0 for the speaker notes
  SlidePlace where;  // the shape itself, or "group 2.1", "table r2c3", "notes"
  int start = -1;    // 0-based, in UTF-16 code units of the text; -1 when not known
  int length = 0;
  QString text;                      // the text the row shows
  QString term;                      // what was searched for, to mark its other occurrences too
  MatchOptions options;              // how it was matched
  std::optional<FileStamp> foundIn;  // the file's stamp when the row was found, if known
};

// The occurrence of a row, as far as the row's place says.
ShownHit shownHitOf(const ResultRow& row);
