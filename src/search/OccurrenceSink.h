#pragma once

#include <QString>

#include "base/MatchOptions.h"
#include "readers/SlidePlace.h"

// One occurrence of a term, as the searches find it: in slide `slide`, in the
// text of top-level shape `shape` or in a text inside it (`where` names
// which), or in the slide's notes (shape 0).
struct Occurrence {
  const QString& path;
  int slide;  // from 1
  int shape;  // from 1 among the slide's top-level shapes; 0 for the notes
  // The whole text that holds it: the shape's text, or the text inside it.
  const QString& text;
  // For text inside a shape or in the notes, where it sits ("group 2.1",
  // "table r2c3", "notes"); null for a shape's own text.
  const SlidePlace* where;
  int start;   // from 1, in UTF-16 code units of `text`
  int length;  // in UTF-16 code units
  const QString& term;
  const MatchOptions& options;  // as read for the find that gave it
};

// Where the searches hand each occurrence, in the order found: the window's
// results list, or the command line's output.
class OccurrenceSink {
 public:
  virtual ~OccurrenceSink() = default;
  // Throws Failure when the occurrence cannot be kept; the search reports it.
  virtual void found(const Occurrence& occurrence) = 0;
};
