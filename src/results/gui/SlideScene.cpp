#include "results/gui/SlideScene.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>

#include "results/gui/SlideFonts.h"

namespace {
// The page of a deck that names no size: 10 x 7.5 inches.
constexpr double defaultSlideWidth = 9144000, defaultSlideHeight = 6858000;
constexpr double emuPerPoint = 12700;

// Text whose size the file does not give is fitted to its box: at most a
// heading's size (about 44 pt on a 7.5 inch slide) or body text's (about
// 28 pt), as a share of the page height, and at least a readable size.
constexpr double headingShare = 0.08, bodyShare = 0.052, smallestShare = 0.018;
constexpr int smallestPixels = 7;
// A short single paragraph in a low box reads as a heading.
constexpr int headingMaxChars = 90;
constexpr double headingMaxHeightShare = 0.3;
// Text the file sizes but asks to shrink to its box shrinks down to this share, no further.
constexpr double smallestFontScale = 0.25;
constexpr int fitSteps = 12;

// Shapes without a position, on a slide where nothing has one, go one below
// the other inside this margin of the page, with this gap between them.
constexpr double stackMarginShare = 0.06, stackGapShare = 0.025;

// The band under the page: its text size, padding, gaps, and the gap above it.
constexpr int bandTextPixels = 14;
constexpr int bandLabelPixels = 12;
constexpr double bandPadding = 10, bandEntryGap = 10, bandLabelGap = 3, bandGapAbove = 8;
// The band's scroll bar: its width, its distance from the band's edge, its shortest thumb.
constexpr double bandScrollBarWidth = 6, bandScrollBarInset = 3, bandScrollBarShortest = 24;

const QColor backdropColour(0xe4, 0xe6, 0xea);
const QColor pageColour(Qt::white);
const QColor inkColour(0x26, 0x26, 0x26);
const QColor standInColour(0xb4, 0xbb, 0xc6);
const QColor shapeLineColour(0xcf, 0xd4, 0xdb);
const QColor gridColour(0xc4, 0xc9, 0xd1);
const QColor termColour(0xff, 0xe7, 0x8a);
const QColor hitColour(0xff, 0xb3, 0x3b);
const QColor hitFrameColour(0xd9, 0x4a, 0x00);
const QColor bandColour(0xf6, 0xf7, 0xf9);
const QColor bandLineColour(0xc8, 0xcd, 0xd5);
const QColor labelColour(0x6b, 0x72, 0x80);
const QColor emptyNoteColour(0xa0, 0xa6, 0xb0);
const QColor bandScrollBarColour(0x9a, 0xa1, 0xad, 0xb0);
constexpr double hitFramePen = 2.0;

QFont bandLabelFont() {
  QFont f = slideFont(QString(), bandLabelPixels);
  f.setItalic(true);
  return f;
}

bool looksLikeHeading(const QString& text) {
  return text.size() <= headingMaxChars && !text.contains(QChar(u'\r'));
}

// Whether the file gives the text's sizes (else they are fitted).
bool sizesKnown(const TextLook& text) {
  for (const RunLook& r : text.runs)
    if (r.size > 0) return true;
  for (const ParagraphLook& p : text.paragraphs)
    if (p.defaultSize > 0) return true;
  return false;
}

// A size in hundredths of a point that comes out at `pixels` on this scale.
int sizeForPixels(double pixels, double pixelsPerEmu) {
  return std::max(1, static_cast<int>(std::lround(pixels / (emuPerPoint * pixelsPerEmu) * 100.0)));
}

struct Frame {
  QRectF rect;   // where the block is laid out, before turning
  double angle;  // degrees clockwise about the rect's centre
  QTransform transform() const {
    QTransform t;
    t.translate(rect.center().x(), rect.center().y());
    t.rotate(angle);
    t.translate(-rect.width() / 2, -rect.height() / 2);
    return t;
  }
};
}  // namespace

struct SlideScene::Item {
  enum class Kind { Text, StandIn, Shape, Connector, Grid };
  Kind kind = Kind::Shape;
  QRectF box;  // canvas coordinates, before turning
  double rotation = 0;
  // Texts: the block, where it sits in its frame, the frame's transform to the canvas.
  std::optional<SlideTextBlock> block;
  QPointF blockAt;
  QTransform transform;
  std::vector<SlideTextBlock::Mark> marks;
  std::vector<std::pair<int, int>> hitRanges;
  int shape = 0;
  SlidePlace where;
  int termMarks = 0;
  bool inBand = false;
  QString label;              // the band's caption over a text
  std::vector<QRectF> cells;  // a table's grid
};

CanvasSplit splitCanvas(QSizeF canvas, double slideWidth, double slideHeight, double bandHeight,
                        double margin, double bandShare) {
  const double w = slideWidth > 0 ? slideWidth : defaultSlideWidth;
  const double h = slideHeight > 0 ? slideHeight : defaultSlideHeight;
  CanvasSplit out;
  const double band = bandHeight > 0 ? std::min(bandHeight, canvas.height() * bandShare) : 0.0;
  QRectF room(margin, margin, canvas.width() - 2 * margin, canvas.height() - 2 * margin);
  if (band > 0) room.setBottom(room.bottom() - band - bandGapAbove);
  const double scale = std::max(1e-9, std::min(room.width() / w, room.height() / h));
  const QSizeF size(w * scale, h * scale);
  out.page = QRectF(
      QPointF(room.center().x() - size.width() / 2, room.top() + (room.height() - size.height()) / 2), size);
  if (band > 0) {
    // The page moves down to the band, so that the two read as one.
    out.page.moveTop(room.bottom() - size.height());
    out.band = QRectF(margin, out.page.bottom() + bandGapAbove, canvas.width() - 2 * margin, band);
  }
  return out;
}

SlideScene::SlideScene(std::shared_ptr<const Deck> deck, int slide, QSizeF canvas, const Marks& marks)
    : m_deck(std::move(deck)),
      m_slide(slide),
      m_canvas(canvas),
      m_term(termToMark(marks.term, marks.options)) {
  m_slideWidth =
      m_deck && m_deck->slideWidth > 0 ? static_cast<double>(m_deck->slideWidth) : defaultSlideWidth;
  m_slideHeight =
      m_deck && m_deck->slideHeight > 0 ? static_cast<double>(m_deck->slideHeight) : defaultSlideHeight;
  if (!m_deck || slide < 1 || slide > static_cast<int>(m_deck->slides.size())) {
    placePageAndBand();
    return;
  }
  layOut(m_deck->slides[static_cast<size_t>(slide - 1)], marks);
}

SlideScene::~SlideScene() = default;
SlideScene::SlideScene(SlideScene&&) noexcept = default;
SlideScene& SlideScene::operator=(SlideScene&&) noexcept = default;

std::vector<std::pair<int, int>> SlideScene::termOccurrences(const QString& text) const {
  return m_term ? occurrencesOf(text, *m_term) : std::vector<std::pair<int, int>>{};
}

QRectF SlideScene::toCanvas(const ShapeBox& box) const {
  return QRectF(m_page.left() + static_cast<double>(box.x) * m_scale,
                m_page.top() + static_cast<double>(box.y) * m_scale, static_cast<double>(box.cx) * m_scale,
                static_cast<double>(box.cy) * m_scale);
}

// One text the band lists, under its caption.
struct SlideScene::BandEntry {
  TextLook text;
  QString label;
  bool hit = false;  // the row's own text: it comes first
};

namespace {
// Texts without a position, which the band lists on a slide where something has one.
bool unplacedText(const ShapeLook& s) {
  return !s.placedWithRoom() && s.text && !s.text->text.isEmpty() &&
         (s.where.isShapeItself() || s.kind == ShapeLook::Kind::Text);
}

bool anyPlaced(const SlideLook& look) {
  return std::any_of(look.shapes.begin(), look.shapes.end(), [](const ShapeLook& s) { return s.placed; });
}

// Why the band lists a text, after where it sits.
QString bandCaption(int shape, const SlidePlace& where, const char* why) {
  return placeLabel(shape, where) + QLatin1String(why);
}
}  // namespace

void SlideScene::layOut(const Slide& slide, const Marks& marks) {
  const SlideLook plain = m_deck->looksRead ? SlideLook{} : plainSlideLook(slide);
  const SlideLook& look = m_deck->looksRead ? slide.look : plain;
  std::optional<HitLocation> located;
  if (marks.hit && marks.hit->slide == m_slide) located = locateHit(slide, look, *marks.hit);
  const HitLocation* hit = located ? &*located : nullptr;

  std::vector<BandEntry> entries = bandEntries(look, hit);
  arrange(look, entries, hit);
  // Text that runs out of its box, or a box that reaches past the slide's
  // edge, may leave the hit where the page does not show it: the band shows
  // it as well, first.
  if (pageHidesHit(hit)) {
    entries.insert(entries.begin(),
                   BandEntry{plainTextLook(hit->text),
                             bandCaption(hit->shape, hit->where, " (runs past the slide's edge)"), true});
    arrange(look, entries, hit);
  }
  m_anyText =
      std::any_of(m_items.begin(), m_items.end(), [](const Item& i) { return i.kind == Item::Kind::Text; }) ||
      !m_bandItems.empty();
}

std::vector<SlideScene::BandEntry> SlideScene::bandEntries(const SlideLook& look,
                                                           const HitLocation* hit) const {
  // Texts without a position: on a slide where something has one they go to
  // the band; where nothing has, they are stacked on the page.
  const bool placed = anyPlaced(look);
  std::vector<BandEntry> entries;
  if (hit && !hit->onSlide && !hit->text.isEmpty() && (placed || !hit->place.shape))
    entries.push_back(
        {plainTextLook(hit->text),
         bandCaption(hit->shape, hit->where,
                     hit->place.shape ? " (no position on the slide)" : " (not drawn on the slide)"),
         true});
  if (placed)
    for (const ShapeLook& s : look.shapes) {
      if (!unplacedText(s) || (hit && hit->place.shape == &s)) continue;
      entries.push_back(
          {plainTextLook(s.text->text), bandCaption(s.shape, s.where, " (no position on the slide)"), false});
    }
  return entries;
}

void SlideScene::arrange(const SlideLook& look, const std::vector<BandEntry>& entries,
                         const HitLocation* hit) {
  m_items.clear();
  m_bandItems.clear();
  m_pageHitRect = m_bandHitRect = QRectF();
  layOutBand(entries, hit, m_canvas.width() - 2 * pageMargin);
  placePageAndBand();
  layOutPage(look, hit);
}

void SlideScene::layOutBand(const std::vector<BandEntry>& entries, const HitLocation* hit, double width) {
  // Laid out from (0, 0); moved into the band once its place is known.
  const double textWidth = std::max(1.0, width - 2 * bandPadding);
  SlideTextBlock::Scale scale;
  scale.pixelsPerEmu = 1.0 / emuPerPoint;  // one pixel per point: sizes in hundredths of a pixel
  scale.unknownSize = bandTextPixels * 100;
  const QFont labelFont = bandLabelFont();
  double y = bandPadding;
  for (size_t i = 0; i < entries.size(); ++i) {
    const BandEntry& entry = entries[i];
    if (i > 0) y += bandEntryGap;
    Item item;
    item.kind = Item::Kind::Text;
    item.inBand = true;
    item.label = entry.label;
    y += QFontMetricsF(labelFont).height() + bandLabelGap;
    item.block.emplace(entry.text, textWidth, scale);
    item.box = QRectF(bandPadding, y, textWidth, item.block->height());
    for (const auto& [start, length] : termOccurrences(entry.text.text)) {
      item.marks.push_back({start, length, termColour});
      ++item.termMarks;
    }
    if (entry.hit && hit) {
      item.shape = hit->shape;
      item.where = hit->where;
      item.hitRanges = hit->ranges;
      for (const auto& [start, length] : hit->ranges) item.marks.push_back({start, length, hitColour});
      for (const auto& [start, length] : hit->ranges)
        for (const QRectF& r : item.block->rangeRects(start, length))
          m_bandHitRect |= r.translated(item.box.topLeft());
    }
    y += item.block->height();
    m_bandItems.push_back(std::move(item));
  }
  m_bandContentHeight = m_bandItems.empty() ? 0.0 : y + bandPadding;
}

void SlideScene::placePageAndBand() {
  const CanvasSplit split =
      splitCanvas(m_canvas, m_slideWidth, m_slideHeight, m_bandContentHeight, pageMargin, largestBandShare);
  m_page = split.page;
  m_band = split.band;
  m_scale = m_page.width() / m_slideWidth;
  m_bandOffset = 0;
  if (m_bandItems.empty()) return;
  // The band's items were laid out from (0, 0): into the band, scrolled to the hit.
  const QPointF shift(m_band.left(), m_band.top());
  for (Item& item : m_bandItems) {
    item.box.translate(shift);
    item.transform = QTransform::fromTranslate(item.box.left(), item.box.top());
  }
  if (!m_bandHitRect.isEmpty()) {
    m_bandHitRect.translate(shift);
    if (m_bandHitRect.bottom() + bandPadding > m_band.bottom())
      scrollBand(m_bandHitRect.center().y() - m_band.center().y());
  }
}

bool SlideScene::scrollBand(double pixels) {
  const double offset = std::clamp(m_bandOffset + pixels, 0.0, bandScrollRange());
  const double by = offset - m_bandOffset;
  if (by == 0) return false;
  m_bandOffset = offset;
  for (Item& item : m_bandItems) {
    item.box.translate(0, -by);
    item.transform = QTransform::fromTranslate(item.box.left(), item.box.top());
  }
  if (!m_bandHitRect.isEmpty()) m_bandHitRect.translate(0, -by);
  return true;
}

void SlideScene::layOutPage(const SlideLook& look, const HitLocation* hit) {
  for (const ShapeLook& s : look.shapes) layOutShape(s, hit);
  if (!anyPlaced(look)) {
    std::vector<const ShapeLook*> unplaced;
    for (const ShapeLook& s : look.shapes)
      if (unplacedText(s)) unplaced.push_back(&s);
    if (!unplaced.empty()) stackUnplaced(unplaced, hit);
  }
}

bool SlideScene::pageHidesHit(const HitLocation* hit) const {
  if (!hit || !hit->onSlide || hit->ranges.empty() || !m_bandHitRect.isEmpty()) return false;
  // Half a pixel of slack: a mark that ends on the page's edge is on it.
  return m_pageHitRect.isEmpty() || !m_page.adjusted(-0.5, -0.5, 0.5, 0.5).contains(m_pageHitRect);
}

void SlideScene::layOutShape(const ShapeLook& s, const HitLocation* hit) {
  const QRectF box = toCanvas(s.box);
  if (s.table && s.placedWithRoom()) {
    layOutTable(s, box, hit);
    return;
  }
  if (s.text && s.placedWithRoom() && !s.text->text.isEmpty()) {
    layOutText(s, *s.text, s.where, box, s.rotation, hit);
    if (s.outlined) {
      Item outline;
      outline.kind = Item::Kind::Shape;
      outline.box = box;
      outline.rotation = s.rotation;
      m_items.insert(m_items.end() - 1, std::move(outline));  // under its text
    }
    return;
  }
  if (!s.placed) return;
  Item item;
  item.box = box;
  item.rotation = s.rotation;
  switch (s.kind) {
    case ShapeLook::Kind::Group:
      return;  // its members are drawn
    case ShapeLook::Kind::Line:
      item.kind = Item::Kind::Connector;
      break;
    case ShapeLook::Kind::Shape:
    case ShapeLook::Kind::Text:
      item.kind = Item::Kind::Shape;
      break;
    default:
      item.kind = Item::Kind::StandIn;
      break;
  }
  m_items.push_back(std::move(item));
}

void SlideScene::stackUnplaced(const std::vector<const ShapeLook*>& shapes, const HitLocation* hit) {
  // Nothing has a position: the texts one below the other, each in a share
  // of the page that grows with its length.
  const double margin = m_page.height() * stackMarginShare, gap = m_page.height() * stackGapShare;
  const QRectF area = m_page.adjusted(margin, margin, -margin, -margin);
  double total = 0;
  std::vector<double> weights;
  for (const ShapeLook* s : shapes) {
    const double lines = static_cast<double>(s->text->paragraphs.size()) + s->text->text.size() / 60.0;
    weights.push_back(lines);
    total += lines;
  }
  const double room = area.height() - gap * static_cast<double>(shapes.size() - 1);
  double y = area.top();
  for (size_t i = 0; i < shapes.size(); ++i) {
    const double h = room * weights[i] / total;
    layOutText(*shapes[i], *shapes[i]->text, shapes[i]->where, QRectF(area.left(), y, area.width(), h), 0,
               hit);
    y += h + gap;
  }
}

namespace {
// The largest value in [lo, hi] at which a text laid out by `heightAt`
// stays within `room`, found by halving; lo when even that does not fit.
double largestFitting(double lo, double hi, double room, const std::function<double(double)>& heightAt) {
  for (int step = 0; step < fitSteps; ++step) {
    const double mid = (lo + hi) / 2;
    (heightAt(mid) <= room ? lo : hi) = mid;
  }
  return lo;
}
}  // namespace

SlideTextBlock SlideScene::fittedBlock(const TextLook& text, QRectF box, double innerW, double innerH,
                                       bool& centreHeading) const {
  SlideTextBlock::Scale scale;
  scale.pixelsPerEmu = m_scale;
  centreHeading = false;
  if (sizesKnown(text)) {
    // The file's sizes; text it asks to shrink to its box shrinks, down to a floor.
    scale.fontScale = text.fontScale / 100000.0;
    scale.lineScale = 1.0 - text.lineSpacingReduction / 100000.0;
    SlideTextBlock block(text, innerW, scale);
    if (!text.shrinkToFit || block.height() <= innerH) return block;
    scale.fontScale = largestFitting(smallestFontScale, scale.fontScale, innerH, [&](double fontScale) {
      SlideTextBlock::Scale tried = scale;
      tried.fontScale = fontScale;
      return SlideTextBlock(text, innerW, tried).height();
    });
    return SlideTextBlock(text, innerW, scale);
  }
  // No sizes: the largest that fits, a heading larger than body text.
  const double pageH = m_page.height();
  const bool heading = looksLikeHeading(text.text) && box.height() <= pageH * headingMaxHeightShare;
  const double smallest = std::max<double>(smallestPixels, pageH * smallestShare);
  const double largest = std::max(smallest, pageH * (heading ? headingShare : bodyShare));
  scale.unknownSize = sizeForPixels(largest, m_scale);
  SlideTextBlock block(text, innerW, scale);
  // A heading without a size of its own reads best centred in its box.
  centreHeading = heading && text.anchor == TextLook::Anchor::Top && !m_deck->looksRead;
  if (block.height() <= innerH) return block;
  const double pixels = largestFitting(smallest, largest, innerH, [&](double tried) {
    SlideTextBlock::Scale at = scale;
    at.unknownSize = sizeForPixels(tried, m_scale);
    return SlideTextBlock(text, innerW, at).height();
  });
  scale.unknownSize = sizeForPixels(pixels, m_scale);
  return SlideTextBlock(text, innerW, scale);
}

void SlideScene::layOutText(const ShapeLook& shape, const TextLook& text, const SlidePlace& where, QRectF box,
                            double rotation, const HitLocation* hit) {
  Item item;
  item.kind = Item::Kind::Text;
  item.shape = shape.shape;
  item.where = where;
  item.box = box;
  item.rotation = rotation;

  // Vertical text is laid out across the box's height, then turned.
  const bool across = text.rotation == 90 || text.rotation == 270;
  const QRectF frameRect =
      across ? QRectF(QPointF(box.center().x() - box.height() / 2, box.center().y() - box.width() / 2),
                      QSizeF(box.height(), box.width()))
             : box;
  const double left = static_cast<double>(text.insetLeft) * m_scale,
               top = static_cast<double>(text.insetTop) * m_scale;
  const double innerW =
      std::max(1.0, frameRect.width() - left - static_cast<double>(text.insetRight) * m_scale);
  const double innerH =
      std::max(1.0, frameRect.height() - top - static_cast<double>(text.insetBottom) * m_scale);

  bool centreHeading = false;
  SlideTextBlock block = fittedBlock(text, box, innerW, innerH, centreHeading);
  if (centreHeading) item.blockAt.setY(std::max(0.0, (innerH - block.height()) / 2));
  const double anchorShare = text.anchor == TextLook::Anchor::Middle   ? 0.5
                             : text.anchor == TextLook::Anchor::Bottom ? 1.0
                                                                       : 0.0;
  item.blockAt += QPointF(left, top + (innerH - block.height()) * anchorShare);
  item.transform = Frame{frameRect, rotation + text.rotation}.transform();

  // The term wherever it occurs; the row's own occurrence over it.
  for (const auto& [start, length] : termOccurrences(text.text)) {
    item.marks.push_back({start, length, termColour});
    ++item.termMarks;
  }
  if (hit && hit->place.shape && hit->shape == shape.shape && hit->where == where) {
    item.hitRanges = hit->ranges;
    for (const auto& [start, length] : hit->ranges) item.marks.push_back({start, length, hitColour});
    for (const auto& [start, length] : hit->ranges)
      for (const QRectF& r : block.rangeRects(start, length))
        m_pageHitRect |= item.transform.mapRect(r.translated(item.blockAt));
  }
  item.block = std::move(block);
  m_items.push_back(std::move(item));
}

void SlideScene::layOutTable(const ShapeLook& shape, QRectF box, const HitLocation* hit) {
  const TableLook& table = *shape.table;
  const size_t columns = table.columns.size(), rows = table.rows.size();
  if (columns == 0 || rows == 0) {
    Item outline;
    outline.kind = Item::Kind::StandIn;
    outline.box = box;
    m_items.push_back(std::move(outline));
    return;
  }
  std::vector<double> x(columns + 1, box.left()), heights(rows);
  for (size_t c = 0; c < columns; ++c) x[c + 1] = x[c] + static_cast<double>(table.columns[c]) * m_scale;
  for (size_t r = 0; r < rows; ++r) heights[r] = static_cast<double>(table.rows[r]) * m_scale;
  auto spanOf = [&](const TableLook::Cell& cell) {
    const size_t c0 = std::min<size_t>(static_cast<size_t>(cell.column), columns - 1);
    const size_t c1 = std::min<size_t>(c0 + static_cast<size_t>(cell.columnSpan), columns);
    return std::pair<double, double>(x[c0], x[c1]);
  };
  // A row grows to the text of its cells, as the presentation application grows it.
  for (const TableLook::Cell& cell : table.cells) {
    if (cell.rowSpan != 1 || cell.row < 0 || static_cast<size_t>(cell.row) >= rows ||
        cell.text.text.isEmpty())
      continue;
    const auto [left, right] = spanOf(cell);
    SlideTextBlock::Scale scale;
    scale.pixelsPerEmu = m_scale;
    const double insets = static_cast<double>(cell.text.insetLeft + cell.text.insetRight) * m_scale;
    const SlideTextBlock block(cell.text, std::max(1.0, right - left - insets), scale);
    heights[static_cast<size_t>(cell.row)] =
        std::max(heights[static_cast<size_t>(cell.row)],
                 block.height() + static_cast<double>(cell.text.insetTop + cell.text.insetBottom) * m_scale);
  }
  std::vector<double> y(rows + 1, box.top());
  for (size_t r = 0; r < rows; ++r) y[r + 1] = y[r] + heights[r];

  Item grid;
  grid.kind = Item::Kind::Grid;
  grid.box = QRectF(QPointF(x.front(), y.front()), QPointF(x.back(), y.back()));
  std::vector<std::pair<const TableLook::Cell*, QRectF>> placed;
  for (const TableLook::Cell& cell : table.cells) {
    if (cell.row < 0 || static_cast<size_t>(cell.row) >= rows) continue;
    const auto [left, right] = spanOf(cell);
    const size_t r0 = static_cast<size_t>(cell.row);
    const size_t r1 = std::min(rows, r0 + static_cast<size_t>(cell.rowSpan));
    const QRectF rect(QPointF(left, y[r0]), QPointF(right, y[r1]));
    grid.cells.push_back(rect);
    placed.emplace_back(&cell, rect);
  }
  m_items.push_back(std::move(grid));
  for (const auto& [cell, rect] : placed)
    if (!cell->text.text.isEmpty()) layOutText(shape, cell->text, cell->where, rect, 0, hit);
}

std::vector<SlideScene::DrawnText> SlideScene::texts() const {
  std::vector<DrawnText> out;
  for (const std::vector<Item>* items : {&m_items, &m_bandItems})
    for (const Item& item : *items) {
      if (item.kind != Item::Kind::Text || !item.block) continue;
      DrawnText t;
      t.shape = item.shape;
      t.where = item.where;
      t.rect = item.box;
      t.pixelSize = item.block->largestPixelSize();
      t.marks = item.termMarks;
      t.hit = !item.hitRanges.empty();
      t.inBand = item.inBand;
      t.lines = item.block->lineTexts();
      t.bullets = item.block->bulletTexts();
      out.push_back(std::move(t));
    }
  return out;
}

std::vector<QRectF> SlideScene::outlines() const {
  std::vector<QRectF> out;
  for (const Item& item : m_items)
    if (item.kind == Item::Kind::StandIn || item.kind == Item::Kind::Shape) out.push_back(item.box);
  return out;
}

void SlideScene::paint(QPainter& painter) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(QRectF(QPointF(0, 0), m_canvas), backdropColour);

  // The page with a soft shadow.
  for (int i = 1; i <= 4; ++i) {
    QPainterPath path;
    path.addRoundedRect(m_page.adjusted(-i + 2, -i + 3, i + 2, i + 3), i, i);
    painter.fillPath(path, QColor(0, 0, 0, 40 / (i + 1)));
  }
  painter.fillRect(m_page, pageColour);
  painter.setPen(QPen(QColor(0, 0, 0, 30), 1));
  painter.drawRect(m_page);

  auto turned = [&](const QRectF& box, double rotation) {
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.rotate(rotation);
    t.translate(-box.center().x(), -box.center().y());
    return t;
  };

  painter.save();
  painter.setClipRect(m_page);
  for (const Item& item : m_items) {
    switch (item.kind) {
      case Item::Kind::StandIn:
      case Item::Kind::Shape: {
        // Only an outline: whatever lies under a picture or shape stays readable.
        painter.save();
        painter.setTransform(turned(item.box, item.rotation), true);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(item.kind == Item::Kind::StandIn ? QPen(standInColour, 1, Qt::DashLine)
                                                        : QPen(shapeLineColour, 1));
        painter.drawRect(item.box);
        painter.restore();
        break;
      }
      case Item::Kind::Connector: {
        painter.save();
        painter.setTransform(turned(item.box, item.rotation), true);
        painter.setPen(QPen(shapeLineColour, 1));
        painter.drawLine(item.box.topLeft(), item.box.bottomRight());
        painter.restore();
        break;
      }
      case Item::Kind::Grid: {
        painter.setPen(QPen(gridColour, 1));
        painter.setBrush(Qt::NoBrush);
        for (const QRectF& cell : item.cells) painter.drawRect(cell);
        break;
      }
      case Item::Kind::Text: {
        painter.save();
        painter.setTransform(item.transform, true);
        item.block->draw(painter, item.blockAt, item.marks, inkColour);
        painter.restore();
        break;
      }
    }
  }
  painter.restore();

  if (!m_band.isEmpty()) {
    painter.fillRect(m_band, bandColour);
    painter.setPen(QPen(bandLineColour, 1));
    painter.drawRect(m_band);
    painter.save();
    painter.setClipRect(m_band);
    const QFont labelFont = bandLabelFont();
    const QFontMetricsF metrics(labelFont);
    for (const Item& item : m_bandItems) {
      painter.setFont(labelFont);
      painter.setPen(labelColour);
      painter.drawText(QPointF(item.box.left(), item.box.top() - bandLabelGap - metrics.descent()),
                       item.label);
      item.block->draw(painter, item.box.topLeft(), item.marks, inkColour);
    }
    // Where the shown part sits in the whole list, when there is more than shows.
    if (const double range = bandScrollRange(); range > 0) {
      const double track = m_band.height() - 2 * bandScrollBarInset;
      const double thumb = std::max(bandScrollBarShortest, track * m_band.height() / m_bandContentHeight);
      const double top = m_band.top() + bandScrollBarInset + (track - thumb) * m_bandOffset / range;
      QPainterPath path;
      path.addRoundedRect(
          QRectF(m_band.right() - bandScrollBarInset - bandScrollBarWidth, top, bandScrollBarWidth, thumb),
          bandScrollBarWidth / 2, bandScrollBarWidth / 2);
      painter.fillPath(path, bandScrollBarColour);
    }
    painter.restore();
  }

  // The row's occurrence framed on top of everything, wherever it is drawn.
  if (!hitRect().isEmpty()) {
    painter.save();
    painter.setPen(QPen(hitFrameColour, hitFramePen));
    painter.setBrush(Qt::NoBrush);
    for (const std::vector<Item>* items : {&m_items, &m_bandItems})
      for (const Item& item : *items) {
        if (item.hitRanges.empty()) continue;
        const QPointF at = item.inBand ? QPointF() : item.blockAt;
        painter.setClipRect(item.inBand ? m_band : m_page);
        for (const auto& [start, length] : item.hitRanges)
          for (const QRectF& r : item.block->rangeRects(start, length))
            painter.drawPolygon(item.transform.map(QPolygonF(r.translated(at).adjusted(-2, -1, 2, 1))));
      }
    painter.restore();
  }

  if (!m_anyText && m_deck) {
    QFont note = slideFont(QString(), std::max(smallestPixels, static_cast<int>(m_page.height() * 0.035)));
    note.setItalic(true);
    painter.setFont(note);
    painter.setPen(emptyNoteColour);
    painter.drawText(m_page, Qt::AlignCenter, QStringLiteral("No text on this slide"));
  }
  painter.restore();
}
