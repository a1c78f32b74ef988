#include "results/gui/SlideCanvas.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "host/TextFind.h"

namespace {
// Text inset inside a shape's box, in EMU (0.1 inch left and right, 0.05 inch
// top and bottom: what presentation files use unless they say otherwise).
constexpr double insetX = 91440, insetY = 45720;
// Largest text as a share of the page height: a heading (about 44 pt on a
// 7.5 inch slide) and body text (about 28 pt); text shrinks until it fits its box.
constexpr double headingShare = 0.08, bodyShare = 0.052;
// Smallest text as a share of the page height, and in pixels, still readable.
constexpr double smallestShare = 0.018;
constexpr int smallestPixels = 7;
// A short single paragraph in a low box reads as a heading.
constexpr int headingMaxChars = 90;
constexpr double headingMaxHeightShare = 0.3;
// Space before a paragraph, as a share of the text's size.
constexpr double paragraphSpacing = 0.3;

const QColor backdrop(0xe4, 0xe6, 0xea);
const QColor shadow(0, 0, 0, 40);
const QColor pageColour(Qt::white);
const QColor inkColour(0x26, 0x26, 0x26);
const QColor outlineColour(0xcf, 0xd4, 0xdb);
const QColor highlightColour(0xff, 0xd8, 0x4d);
const QColor emptyNoteColour(0xa0, 0xa6, 0xb0);

// The shape text with its paragraph ends and line breaks as the text document
// knows them, one character for one so that found positions still apply.
QString documentText(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c == QChar(u'\r'))
      c = QChar(u'\n');
    else if (c == QChar(u'\v') || c == QChar(u'\n'))
      c = QChar(QChar::LineSeparator);
  }
  return out;
}

bool looksLikeHeading(const QString& text) {
  return text.size() <= headingMaxChars && !text.contains(QChar(u'\r'));
}

std::unique_ptr<QTextDocument> makeDocument(const QString& text, const QString& term, bool matchCase,
                                            int* highlights) {
  auto doc = std::make_unique<QTextDocument>();
  doc->setDocumentMargin(0);
  doc->setUndoRedoEnabled(false);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(option);
  doc->setPlainText(documentText(text));

  QTextCharFormat marked;
  marked.setBackground(highlightColour);
  QTextCursor cursor(doc.get());
  *highlights = 0;
  int after = 0;
  while (auto found = findInText(text, term, matchCase, after)) {
    cursor.setPosition(found->start - 1);
    cursor.setPosition(found->start - 1 + found->length, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(marked);
    ++*highlights;
    const int end = found->start + found->length - 1;
    if (end <= after || end >= text.size()) break;
    after = end;
  }
  return doc;
}

QFont slideFont(int pixelSize) {
  QFont font(QStringLiteral("Calibri"));
  font.setStyleHint(QFont::SansSerif);
  font.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
  font.setPixelSize(std::max(1, pixelSize));
  return font;
}

double heightAt(QTextDocument& doc, double width, int pixelSize) {
  doc.setDefaultFont(slideFont(pixelSize));
  // Space before each paragraph but the first, growing with the text as slides do.
  const double spacing = pixelSize * paragraphSpacing;
  for (QTextBlock block = doc.begin().next(); block.isValid(); block = block.next()) {
    QTextCursor cursor(block);
    QTextBlockFormat format = block.blockFormat();
    if (format.topMargin() == spacing) continue;
    format.setTopMargin(spacing);
    cursor.setBlockFormat(format);
  }
  doc.setTextWidth(std::max(1.0, width));
  return doc.size().height();
}

// The largest pixel size from smallest to largest at which the text fits the height.
int fitPixelSize(QTextDocument& doc, double width, double height, int smallest, int largest) {
  largest = std::max(largest, smallest);
  if (heightAt(doc, width, largest) <= height) return largest;
  int lo = smallest, hi = largest;  // lo is kept when nothing fits
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (heightAt(doc, width, mid) <= height)
      lo = mid;
    else
      hi = mid;
  }
  heightAt(doc, width, lo);
  return lo;
}
}  // namespace

SlideCanvas::SlideCanvas(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

SlideCanvas::~SlideCanvas() = default;

void SlideCanvas::setSlide(std::shared_ptr<const Deck> deck, int slide, const QString& term, bool matchCase) {
  m_deck = std::move(deck);
  m_slide = slide;
  m_term = term;
  m_matchCase = matchCase;
  m_laidOut = false;
  update();
}

void SlideCanvas::resizeEvent(QResizeEvent* event) {
  m_laidOut = false;
  QWidget::resizeEvent(event);
}

QRectF SlideCanvas::pageRect() const {
  layOut();
  return m_page;
}

std::vector<SlideCanvas::PlacedText> SlideCanvas::placedTexts() const {
  layOut();
  std::vector<PlacedText> out;
  for (const Item& item : m_items)
    if (item.text) out.push_back({item.shape, item.rect, item.pixelSize, item.highlights});
  return out;
}

void SlideCanvas::layOut() const {
  if (m_laidOut) return;
  m_laidOut = true;
  m_items.clear();

  // The page: as large as fits, at the presentation's aspect ratio.
  const double slideW =
      (m_deck && m_deck->slideWidth > 0) ? static_cast<double>(m_deck->slideWidth) : 9144000.0;
  const double slideH =
      (m_deck && m_deck->slideHeight > 0) ? static_cast<double>(m_deck->slideHeight) : 6858000.0;
  const double m = pageMargin;
  const QRectF room = QRectF(rect()).adjusted(m, m, -m, -m);
  const double scale = std::max(1e-9, std::min(room.width() / slideW, room.height() / slideH));
  const QSizeF pageSize(slideW * scale, slideH * scale);
  m_page = QRectF(room.center() - QPointF(pageSize.width() / 2, pageSize.height() / 2), pageSize);

  if (!m_deck || m_slide < 1 || m_slide > static_cast<int>(m_deck->slides.size())) return;
  const Slide& slide = m_deck->slides[static_cast<size_t>(m_slide - 1)];
  const double pageH = m_page.height();
  const int smallest = std::max(smallestPixels, static_cast<int>(pageH * smallestShare));
  const double padX = insetX * scale, padY = insetY * scale;

  std::vector<int> stacked;  // text shapes without a position
  double lowestBox = m_page.top();
  for (size_t j = 0; j < slide.shapes.size(); ++j) {
    const Shape& shape = slide.shapes[j];
    const bool hasText = shape.hasTextFrame && !shape.text.isEmpty();
    if (shape.hasTextFrame && !hasText) continue;  // an empty text box shows nothing
    if (!shape.hasBox) {
      if (hasText) stacked.push_back(static_cast<int>(j));
      continue;
    }
    Item item;
    item.shape = static_cast<int>(j) + 1;
    item.rect = QRectF(m_page.left() + static_cast<double>(shape.box.x) * scale,
                       m_page.top() + static_cast<double>(shape.box.y) * scale,
                       static_cast<double>(shape.box.cx) * scale, static_cast<double>(shape.box.cy) * scale);
    if (hasText) {
      item.text = true;
      item.doc = makeDocument(shape.text, m_term, m_matchCase, &item.highlights);
      const bool heading =
          looksLikeHeading(shape.text) && item.rect.height() <= pageH * headingMaxHeightShare;
      const QRectF inner = item.rect.adjusted(padX, padY, -padX, -padY);
      const int largest = static_cast<int>(pageH * (heading ? headingShare : bodyShare));
      item.pixelSize = fitPixelSize(*item.doc, inner.width(), inner.height(), smallest, largest);
      item.centred = heading;
      lowestBox = std::max(lowestBox, item.rect.bottom());
    }
    m_items.push_back(std::move(item));
  }

  if (stacked.empty()) return;
  // Shapes without a position go one below the other, below the placed text
  // when there is room for them there, else over the whole page; the first
  // reads as the heading when nothing else on the slide has a position.
  const double margin = pageH * 0.06;
  QRectF area = m_page.adjusted(margin, margin, -margin, -margin);
  if (lowestBox > m_page.top() && m_page.bottom() - margin - lowestBox > pageH * 0.2)
    area.setTop(lowestBox + pageH * 0.02);
  const double gap = pageH * 0.025;
  const bool firstIsHeading = lowestBox <= m_page.top() && stacked.size() > 1 &&
                              looksLikeHeading(slide.shapes[static_cast<size_t>(stacked.front())].text);

  std::vector<Item> items;
  for (int j : stacked) {
    Item item;
    item.shape = j + 1;
    item.text = true;
    item.doc = makeDocument(slide.shapes[static_cast<size_t>(j)].text, m_term, m_matchCase, &item.highlights);
    items.push_back(std::move(item));
  }
  // One scale for the stack: the largest at which all of it fits the area.
  auto sizesAt = [&](double share, size_t index) {
    const double s = (index == 0 && firstIsHeading) ? share * headingShare / bodyShare : share;
    return std::max(smallest, static_cast<int>(pageH * s));
  };
  auto totalHeight = [&](double share) {
    double total = 0;
    for (size_t k = 0; k < items.size(); ++k)
      total += heightAt(*items[k].doc, area.width(), sizesAt(share, k));
    return total + gap * static_cast<double>(items.size() - 1);
  };
  double lo = smallestShare, hi = bodyShare;
  if (totalHeight(hi) <= area.height()) {
    lo = hi;
  } else {
    for (int step = 0; step < 12; ++step) {
      const double mid = (lo + hi) / 2;
      (totalHeight(mid) <= area.height() ? lo : hi) = mid;
    }
  }
  double y = area.top();
  for (size_t k = 0; k < items.size(); ++k) {
    Item& item = items[k];
    item.pixelSize = sizesAt(lo, k);
    const double h = heightAt(*item.doc, area.width(), item.pixelSize);
    item.rect = QRectF(area.left() - padX, y - padY, area.width() + 2 * padX, h + 2 * padY);
    y += h + gap;
    m_items.push_back(std::move(item));
  }
}

void SlideCanvas::paintEvent(QPaintEvent*) {
  layOut();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(rect(), backdrop);

  // The page with a soft shadow.
  for (int i = 1; i <= 4; ++i) {
    QPainterPath path;
    path.addRoundedRect(m_page.adjusted(-i + 2, -i + 3, i + 2, i + 3), i, i);
    painter.fillPath(path, QColor(0, 0, 0, shadow.alpha() / (i + 1)));
  }
  painter.fillRect(m_page, pageColour);
  painter.setPen(QPen(QColor(0, 0, 0, 30), 1));
  painter.drawRect(m_page);

  painter.save();
  painter.setClipRect(m_page);
  const double scale =
      m_deck && m_deck->slideWidth > 0 ? m_page.width() / static_cast<double>(m_deck->slideWidth) : 0;
  const double padX = insetX * scale, padY = insetY * scale;
  bool anyText = false;
  for (const Item& item : m_items) {
    if (!item.text) {
      // A picture, table, chart or group: where it is, without pretending to show it.
      painter.setPen(QPen(outlineColour, 1, Qt::DashLine));
      painter.setBrush(QColor(0xf4, 0xf6, 0xf8));
      painter.drawRect(item.rect);
      continue;
    }
    anyText = true;
    const QRectF inner = item.rect.adjusted(padX, padY, -padX, -padY);
    double top = inner.top();
    const double textHeight = item.doc->size().height();
    if (item.centred && textHeight < inner.height()) top += (inner.height() - textHeight) / 2;
    painter.save();
    painter.translate(inner.left(), top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, inkColour);
    item.doc->documentLayout()->draw(&painter, context);
    painter.restore();
  }
  painter.restore();

  if (!anyText && m_deck) {
    QFont note = slideFont(std::max(smallestPixels, static_cast<int>(m_page.height() * 0.035)));
    note.setItalic(true);
    painter.setFont(note);
    painter.setPen(emptyNoteColour);
    painter.drawText(m_page, Qt::AlignCenter, QStringLiteral("No text on this slide"));
  }
}
