#include "results/gui/LineBreaker.h"

#include <QTextBoundaryFinder>

namespace {
bool isSpace(QChar c) {
  return c == QChar(u' ') || c == QChar(u'\t') || c == QChar(0x3000) || c == QChar(u'\v');
}

// The end of text[start, end) without the spaces at its end.
int withoutTrailingSpaces(const QString& text, int start, int end) {
  while (end > start && isSpace(text[end - 1])) --end;
  return end;
}

// Positions where a line may start after `start`, up to and including `end`.
std::vector<int> opportunities(const QString& text, int start, int end) {
  std::vector<int> out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text.constData() + start, end - start);
  while (finder.toNextBoundary() >= 0) {
    const int at = start + static_cast<int>(finder.position());
    if (at > start) out.push_back(at);
  }
  if (out.empty() || out.back() != end) out.push_back(end);
  return out;
}

// Grapheme ends inside text[start, end), so that a word breaks between characters as seen.
std::vector<int> graphemeEnds(const QString& text, int start, int end) {
  std::vector<int> out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + start, end - start);
  while (finder.toNextBoundary() >= 0) {
    const int at = start + static_cast<int>(finder.position());
    if (at > start && at < end) out.push_back(at);
  }
  return out;
}
}  // namespace

std::vector<LineSpan> breakLines(const QString& text, const std::function<double(int, int)>& widthOf,
                                 const std::function<double(int)>& lineWidth, bool wrap) {
  const int size = static_cast<int>(text.size());
  if (size == 0) return {{0, 0}};
  std::vector<LineSpan> lines;
  int segmentStart = 0;
  while (segmentStart < size) {
    // Up to the next line break, which stays on the line it ends.
    int segmentEnd = static_cast<int>(text.indexOf(QChar(u'\v'), segmentStart));
    segmentEnd = segmentEnd < 0 ? size : segmentEnd + 1;
    if (!wrap) {
      lines.push_back({segmentStart, segmentEnd - segmentStart});
      segmentStart = segmentEnd;
      continue;
    }
    const std::vector<int> breaks = opportunities(text, segmentStart, segmentEnd);
    int start = segmentStart;
    size_t next = 0;  // the first opportunity after `start`
    while (start < segmentEnd) {
      const double room = lineWidth(static_cast<int>(lines.size()));
      while (next < breaks.size() && breaks[next] <= start) ++next;
      // The furthest opportunity whose text, spaces at its end left out, fits.
      int end = -1;
      for (size_t k = next; k < breaks.size(); ++k) {
        if (widthOf(start, withoutTrailingSpaces(text, start, breaks[k])) > room) break;
        end = breaks[k];
      }
      if (end < 0) {
        // The first word alone is wider than the line: as many characters as fit, one at least.
        const int wordEnd = next < breaks.size() ? breaks[next] : segmentEnd;
        const std::vector<int> ends = graphemeEnds(text, start, withoutTrailingSpaces(text, start, wordEnd));
        end = wordEnd;
        if (!ends.empty()) {
          end = ends.front();
          for (int e : ends) {
            if (widthOf(start, e) > room) break;
            end = e;
          }
        }
      }
      lines.push_back({start, end - start});
      start = end;
    }
    segmentStart = segmentEnd;
  }
  // A line break at the very end starts a line of its own, empty.
  if (text.back() == QChar(u'\v')) lines.push_back({size, 0});
  return lines;
}
