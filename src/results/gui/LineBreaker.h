#pragma once

#include <QString>
#include <functional>
#include <vector>

// Breaks one paragraph into lines the way slides wrap text: at the line
// break opportunities of Unicode (after spaces, between CJK characters, ...),
// filling each line as far as it goes; spaces at a line's end do not count
// against its width. A word breaks inside itself only when it alone is wider
// than the line, and then after as many characters as fit (one at least). A
// line break (VT) always ends a line.
struct LineSpan {
  int start = 0;   // in the text given
  int length = 0;  // including the spaces (or the VT) that end it
};

// `widthOf(from, to)` is the width of text[from, to) as drawn;
// `lineWidth(n)` the room of line n (from 0). Without `wrap` only line
// breaks end lines.
std::vector<LineSpan> breakLines(const QString& text, const std::function<double(int, int)>& widthOf,
                                 const std::function<double(int)>& lineWidth, bool wrap = true);
