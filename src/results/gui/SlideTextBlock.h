#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

#include "readers/SlideLook.h"

class QPainter;
class QTextLayout;

// A text of a slide laid out to draw in a given width: paragraphs at their
// levels with their margins, indents and alignment, bullets and automatic
// numbers, lines broken at word boundaries (LineBreaker), fonts at the
// file's sizes on the page's scale, symbol-font characters shown as Unicode.
// Positions in the text are those of TextLook::text, so found ranges mark it
// directly.
class SlideTextBlock {
 public:
  struct Scale {
    double pixelsPerEmu = 0;  // the page's scale
    double fontScale = 1.0;   // text shrunk to fit its box (1: the file's sizes)
    double lineScale = 1.0;   // line spacing reduced to fit
    // Where neither a run nor its paragraph gives a size, in hundredths of a point.
    int unknownSize = 1800;
  };
  struct Mark {
    int start = 0;
    int length = 0;
    QColor colour;
  };

  SlideTextBlock(const TextLook& look, double width, const Scale& scale);
  ~SlideTextBlock();
  SlideTextBlock(SlideTextBlock&&) noexcept;
  SlideTextBlock& operator=(SlideTextBlock&&) noexcept;

  double width() const { return m_width; }
  double height() const { return m_height; }
  // The widest line, bullets included.
  double usedWidth() const { return m_usedWidth; }
  int largestPixelSize() const { return m_largestPixelSize; }
  int lineCount() const { return static_cast<int>(m_lines.size()); }
  // The text each line shows (symbol characters as drawn), in order.
  QStringList lineTexts() const;
  // The bullets and numbers drawn, in order of their paragraphs.
  QStringList bulletTexts() const;
  // Where text[start, start + length) is drawn, relative to the block's top-left corner.
  std::vector<QRectF> rangeRects(int start, int length) const;
  // Where the first line of each paragraph starts (its bullet left aside), relative to the block.
  std::vector<double> paragraphStarts() const { return m_paragraphStarts; }

  void draw(QPainter& painter, QPointF topLeft, const std::vector<Mark>& marks, const QColor& ink) const;

 private:
  struct Line {
    std::unique_ptr<QTextLayout> layout;
    int start = 0;  // in the look's text
    int length = 0;
    QPointF position;  // of the layout in the block
    double height = 0;
  };
  struct Bullet {
    QString text;
    QFont font;
    QPointF baseline;
  };
  void layOutParagraph(const TextLook& look, size_t index, int number, const Scale& scale, double& y);

  double m_width = 0;
  double m_height = 0;
  double m_usedWidth = 0;
  int m_largestPixelSize = 0;
  std::vector<Line> m_lines;
  std::vector<Bullet> m_bullets;
  std::vector<double> m_paragraphStarts;
};
