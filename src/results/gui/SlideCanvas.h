#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "host/Deck.h"

class QTextDocument;

// Draws one slide: a white page at the presentation's aspect ratio, each
// top-level shape with a position where it sits (text shapes with their text,
// fitted to the box; other shapes as a faint outline), text shapes without a
// position stacked in order, and every occurrence of the term highlighted.
class SlideCanvas : public QWidget {
 public:
  // Space around the page inside the canvas, in pixels.
  static constexpr int pageMargin = 18;

  explicit SlideCanvas(QWidget* parent = nullptr);
  ~SlideCanvas() override;

  void setSlide(std::shared_ptr<const Deck> deck, int slide, const QString& term, bool matchCase);

  // Where the page and each drawn text shape sit in the widget, in shape order.
  QRectF pageRect() const;
  struct PlacedText {
    int shape;  // 1-based shape number
    QRectF rect;
    int pixelSize;
    int highlights;
  };
  std::vector<PlacedText> placedTexts() const;

  QSize sizeHint() const override { return {800, 600}; }
  QSize minimumSizeHint() const override { return {240, 180}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Item {
    int shape = 0;
    bool text = false;
    QRectF rect;  // the shape's box (for text: where the text goes)
    std::unique_ptr<QTextDocument> doc;
    int pixelSize = 0;
    int highlights = 0;
    bool centred = false;
  };
  void layOut() const;

  std::shared_ptr<const Deck> m_deck;
  int m_slide = 0;
  QString m_term;
  bool m_matchCase = false;
  // Laid out on demand for the current size.
  mutable bool m_laidOut = false;
  mutable QRectF m_page;
  mutable std::vector<Item> m_items;
};
