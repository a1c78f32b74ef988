/*
 * Does its work in the constructor: paragraphs are laid out from top to bottom, a shared y moves
 * down, and finished lines and bullets are appended to the members. Drawing and the queries then
 * just read those results, so another width or scale takes a new block. Within a paragraph the
 * order matters: fonts and character substitutions come first, then the bullet, whose width
 * decides where the first line starts, then line breaking, then one QTextLayout per line.
 * Substitutions are one character for one, which keeps positions in the lines in step with the
 * source text.
 */
#include "results/gui/SlideTextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "results/gui/BulletText.h"
#include "results/gui/LineBreaker.h"
#include "results/gui/SlideFonts.h"
#include "results/gui/SymbolFonts.h"

namespace {
constexpr double emuPerPoint = 12700;
// Space between a bullet and the text when the indent leaves it none, in ems of the bullet.
constexpr double bulletGapEms = 0.4;
// The narrowest room a line gets, in pixels, so that a margin wider than its
// box still shows the text (one character a line).
constexpr double narrowestLine = 1.0;
// A tab stands for this much space, as a character of its own.
constexpr char16_t tabShownAs = 0x2003;    // EM SPACE
constexpr char16_t breakShownAs = 0x200B;  // ZERO WIDTH SPACE: the line break ends its line
// Corner rounding of marks, in pixels.
constexpr double markRounding = 2.0;

// At 0.0001 pixels per EMU and no shrinking, 1800 is 18 points, 228600 EMU, 22.86 pixels, so 23.
// The floor of 1 keeps tiny text valid, since QFont takes no pixel size of zero.
int pixelSizeOf(int hundredthsOfPoint, const SlideTextBlock::Scale& scale) {
  const double px = hundredthsOfPoint / 100.0 * emuPerPoint * scale.pixelsPerEmu * scale.fontScale;
  return std::max(1, static_cast<int>(std::lround(px)));
}

// A stretch of a paragraph drawn in one font.
struct Piece {
  // Counted from the start of the paragraph, unlike Line::start, which counts from the start of
  // the whole text.
  int start = 0;  // in the paragraph's text
  int length = 0;
  QFont font;
  // Kept with the piece because line breaking measures the same pieces again and again.
  QFontMetricsF metrics{QFont()};
};
}  // namespace

SlideTextBlock::SlideTextBlock(const TextLook& look, double width, const Scale& scale)
    : m_width(std::max(width, narrowestLine)) {
  // Worked out for the whole text at once and indexed by paragraph below, so there must be an
  // entry for each paragraph.
  const std::vector<int> numbers = paragraphNumbers(look);
  double y = 0;
  for (size_t i = 0; i < look.paragraphs.size(); ++i) {
    // The first paragraph's space is dropped so that the text begins at the block's top edge. The
    // space shrinks with the font scale but not with the line scale.
    if (i > 0)
      y += look.paragraphs[i].spaceBefore / 100.0 * emuPerPoint * scale.pixelsPerEmu * scale.fontScale;
    layOutParagraph(look, i, numbers[i], scale, y);
  }
  m_height = y;
}

// Defaulted here because the header only forward-declares QTextLayout, and destroying a unique_ptr
// to it needs the complete type.
SlideTextBlock::~SlideTextBlock() = default;
SlideTextBlock::SlideTextBlock(SlideTextBlock&&) noexcept = default;
SlideTextBlock& SlideTextBlock::operator=(SlideTextBlock&&) noexcept = default;

void SlideTextBlock::layOutParagraph(const TextLook& look, size_t index, int number, const Scale& scale,
                                     double& y) {
  const ParagraphLook& p = look.paragraphs[index];
  // Clamped so that a paragraph reaching past the text is cut short: start 8 and length 5 in a
  // text of 10 characters leaves start 8 and length 2.
  const int start = std::clamp(p.start, 0, static_cast<int>(look.text.size()));
  const int length = std::clamp(p.length, 0, static_cast<int>(look.text.size()) - start);
  QString shown = look.text.mid(start, length);

  // The pieces in their fonts: the runs, and the paragraph's own font between them.
  const RunLook* firstRun = nullptr;
  for (const RunLook& r : look.runs)
    if (r.start + r.length > start && r.start < start + length) {
      firstRun = &r;
      break;
    }
  // The size falls back from the paragraph's default to its first run, then to the scale's
  // unknownSize. Runs without a size of their own use the result too.
  const int paragraphSize = p.defaultSize > 0                ? p.defaultSize
                            : firstRun && firstRun->size > 0 ? firstRun->size
                                                             : scale.unknownSize;
  const QString paragraphFont = firstRun ? firstRun->font : QString();
  const QFont plain = slideFont(paragraphFont, pixelSizeOf(paragraphSize, scale));
  std::vector<Piece> pieces;
  auto addPiece = [&](int from, int to, const QFont& font) {
    if (to <= from) return;
    Piece piece;
    piece.start = from;
    piece.length = to - from;
    piece.font = font;
    piece.metrics = QFontMetricsF(font);
    m_largestPixelSize = std::max(m_largestPixelSize, font.pixelSize());
    pieces.push_back(std::move(piece));
  };
  // The end of what the pieces cover so far. Pieces must stay in order without overlapping, or
  // widthOf would count characters twice.
  int at = 0;
  for (const RunLook& r : look.runs) {
    const int from = std::max(r.start, start) - start,
              to = std::min(r.start + r.length, start + length) - start;
    // A run that starts inside one already taken is skipped whole: after [0, 5), a run [3, 8) adds
    // nothing and characters 5 to 7 get the plain font.
    if (to <= from || from < at) continue;
    addPiece(at, from, plain);
    const int size = r.size > 0 ? r.size : paragraphSize;
    addPiece(from, to, slideFont(r.font, pixelSizeOf(size, scale), r.bold, r.italic, r.underline));
    // Has to come before the loop over all characters below, which knows no typeface and would
    // read this run's private-use codes as Symbol's.
    showSymbolCharacters(shown, from, to - from, r.font, r.symbolFont);
    at = to;
  }
  addPiece(at, static_cast<int>(shown.size()), plain);
  // An empty paragraph has no piece but still takes up a line in the plain font, so that size
  // counts.
  if (pieces.empty()) m_largestPixelSize = std::max(m_largestPixelSize, plain.pixelSize());
  // Outside runs a private-use code is still a symbol font's (Symbol unless said otherwise).
  for (QChar& c : shown) {
    c = shownSymbolCharacter(c, QString());
    if (c == QChar(u'\t')) c = QChar(tabShownAs);
  }

  // The bullet or number, in the bullet's font at its share of the first text's size.
  QString bulletText;
  QFont bulletFont;
  // Empty paragraphs show neither bullet nor number.
  if (length > 0 && p.bullet.kind == BulletLook::Kind::Character && !p.bullet.character.isEmpty()) {
    bulletText = QString(shownSymbolCharacter(p.bullet.character.front(), p.bullet.font));
  } else if (length > 0 && p.bullet.kind == BulletLook::Kind::Number && number > 0) {
    bulletText = autoNumberText(p.bullet.numbering, number);
  }
  if (!bulletText.isEmpty()) {
    const int firstSize = firstRun && firstRun->size > 0 ? firstRun->size : paragraphSize;
    const QFont first = pieces.empty() ? plain : pieces.front().font;
    const QString face = p.bullet.kind == BulletLook::Kind::Number ? paragraphFont : p.bullet.font;
    // A number looks like the text it precedes, with the paragraph's font and the first piece's
    // boldness; a bullet character has its own font and is never bold.
    bulletFont = slideFont(face, pixelSizeOf(firstSize * p.bullet.sizePercent / 100, scale),
                           p.bullet.kind == BulletLook::Kind::Number && first.bold());
  }

  // Where the lines start: the first at the margin plus the indent, the others at the margin.
  const double margin = std::clamp(p.marginLeft * scale.pixelsPerEmu, 0.0, m_width - narrowestLine);
  const double firstStart =
      std::clamp((p.marginLeft + p.indent) * scale.pixelsPerEmu, 0.0, m_width - narrowestLine);
  double firstText = firstStart;
  double bulletX = firstStart;
  if (!bulletText.isEmpty()) {
    const QFontMetricsF bulletMetrics(bulletFont);
    const double bulletEnd = firstStart + bulletMetrics.horizontalAdvance(bulletText);
    // With the margin at 30 and the first line at 10, a bullet 8 wide ends at 18 and the text
    // hangs at 30. A number 25 wide ends at 35, past the margin, so with a 20 pixel font the text
    // starts at 35 + 8 = 43.
    firstText =
        (p.indent < 0 && bulletEnd <= margin) ? margin : bulletEnd + bulletGapEms * bulletFont.pixelSize();
    firstText = std::min(firstText, m_width - narrowestLine);
  }
  m_paragraphStarts.push_back(firstText);
  const auto lineStart = [&](int line) { return line == 0 ? firstText : margin; };
  const auto room = [&](int line) { return std::max(narrowestLine, m_width - lineStart(line)); };
  // Sums the parts of the range in each piece's own font, so a line mixing sizes is measured as it
  // will be drawn.
  const auto widthOf = [&](int from, int to) {
    double w = 0;
    for (const Piece& piece : pieces) {
      const int a = std::max(from, piece.start), b = std::min(to, piece.start + piece.length);
      if (b > a) w += piece.metrics.horizontalAdvance(shown.mid(a, b - a));
    }
    return w;
  };

  const std::vector<LineSpan> spans = breakLines(shown, widthOf, room, look.wrap);
  // Swapped only after breakLines, which has to see the vertical tabs to end lines at them.
  for (QChar& c : shown)
    if (c == QChar(u'\v')) c = QChar(breakShownAs);
  const double spacing = std::max(0.1, p.lineSpacingPercent / 100.0) * scale.lineScale;
  for (size_t j = 0; j < spans.size(); ++j) {
    const LineSpan& span = spans[j];
    Line line;
    // Moved from paragraph to text positions, which rangeRects compares against: a line at 12 in a
    // paragraph starting at 40 is stored as 52.
    line.start = start + span.start;
    line.length = span.length;
    line.layout = std::make_unique<QTextLayout>(shown.mid(span.start, span.length), plain);
    QList<QTextLayout::FormatRange> formats;
    for (const Piece& piece : pieces) {
      const int a = std::max(span.start, piece.start),
                b = std::min(span.start + span.length, piece.start + piece.length);
      if (b <= a) continue;
      QTextLayout::FormatRange range;
      range.start = a - span.start;
      range.length = b - a;
      range.format.setFont(piece.font);
      formats << range;
    }
    line.layout->setFormats(formats);
    QTextOption option;
    // The breaks are already decided; a second wrap by Qt would push text into a line that is
    // never created.
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(p.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    line.layout->setTextOption(option);
    line.layout->beginLayout();
    QTextLine textLine = line.layout->createLine();
    if (textLine.isValid()) textLine.setLineWidth(room(static_cast<int>(j)));
    line.layout->endLayout();

    const QFontMetricsF plainMetrics(plain);
    const double natural = textLine.isValid() ? textLine.naturalTextWidth() : 0;
    // An empty line has no glyphs to measure, so the plain font gives it its height.
    double ascent = plainMetrics.ascent(), descent = plainMetrics.descent();
    if (textLine.isValid() && span.length > 0) ascent = textLine.ascent(), descent = textLine.descent();
    line.height = (ascent + descent) * spacing;

    const double from = lineStart(static_cast<int>(j));
    // Negative for a line wider than its room (a line that does not wrap):
    // centred text then reaches out on both sides, as it does on the slide.
    const double free = room(static_cast<int>(j)) - natural;
    double x = from;
    if (p.align == ParagraphLook::Align::Centre) x += free / 2;
    if (p.align == ParagraphLook::Align::Right) x += free;
    // Right to left: the same measures from the right edge.
    if (p.rightToLeft) x = m_width - x - natural;
    const double top = y + (line.height - ascent - descent);  // extra spacing goes above the text
    line.position = QPointF(x, top);
    m_usedWidth = std::max(m_usedWidth, from + natural);
    if (j == 0 && !bulletText.isEmpty()) {
      const double bx = p.rightToLeft
                            ? m_width - bulletX - QFontMetricsF(bulletFont).horizontalAdvance(bulletText)
                            : bulletX;
      // Shares the first line's baseline, so a bullet of another size still sits level with the
      // text.
      m_bullets.push_back({bulletText, bulletFont, QPointF(bx, top + ascent)});
    }
    y += line.height;
    m_lines.push_back(std::move(line));
  }
}

QStringList SlideTextBlock::lineTexts() const {
  QStringList out;
  for (const Line& line : m_lines) {
    QString text = line.layout->text();
    text.remove(QChar(breakShownAs));
    out << text;
  }
  return out;
}

QStringList SlideTextBlock::bulletTexts() const {
  QStringList out;
  for (const Bullet& b : m_bullets) out << b.text;
  return out;
}

// Gives one rectangle per line the range touches: [8, 14) over lines [0, 10) and [10, 20) gives
// one for [8, 10) and one for [10, 14). An empty range gives none.
std::vector<QRectF> SlideTextBlock::rangeRects(int start, int length) const {
  std::vector<QRectF> out;
  const int end = start + length;
  for (const Line& line : m_lines) {
    const int a = std::max(start, line.start), b = std::min(end, line.start + line.length);
    if (b <= a) continue;
    const QTextLine textLine = line.layout->lineAt(0);
    if (!textLine.isValid()) continue;
    // In right-to-left text the end can lie left of the start, hence the minimum and the absolute
    // width below.
    const double x1 = textLine.cursorToX(a - line.start), x2 = textLine.cursorToX(b - line.start);
    out.emplace_back(line.position.x() + std::min(x1, x2), line.position.y(), std::abs(x2 - x1),
                     textLine.ascent() + textLine.descent());
  }
  return out;
}

// Marks are filled first so that the text stays readable on top of them. Lines carry their fonts
// in their layouts, while bullets need theirs set on the painter.
void SlideTextBlock::draw(QPainter& painter, QPointF topLeft, const std::vector<Mark>& marks,
                          const QColor& ink) const {
  painter.save();
  painter.setPen(Qt::NoPen);
  for (const Mark& mark : marks)
    for (const QRectF& r : rangeRects(mark.start, mark.length)) {
      QPainterPath path;
      path.addRoundedRect(r.translated(topLeft).adjusted(-1, 0, 1, 0), markRounding, markRounding);
      painter.fillPath(path, mark.colour);
    }
  painter.setPen(ink);
  for (const Line& line : m_lines) line.layout->draw(&painter, topLeft + line.position);
  for (const Bullet& b : m_bullets) {
    painter.setFont(b.font);
    painter.drawText(topLeft + b.baseline, b.text);
  }
  painter.restore();
}
