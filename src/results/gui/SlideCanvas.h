#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "readers/Deck.h"
#include "results/gui/SlideScene.h"

// The slide viewer's drawing area: one slide as SlideScene lays it out for
// the widget's size, laid out again when the size or the slide changes. The
// wheel scrolls the band under the page.
class SlideCanvas : public QWidget {
 public:
  static constexpr int pageMargin = SlideScene::pageMargin;

  explicit SlideCanvas(QWidget* parent = nullptr);
  ~SlideCanvas() override;

  void setSlide(std::shared_ptr<const Deck> deck, int slide, const SlideScene::Marks& marks);
  // The slide as drawn at the current size.
  const SlideScene& scene() const;

  QSize sizeHint() const override { return {800, 600}; }
  QSize minimumSizeHint() const override { return {240, 180}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  std::shared_ptr<const Deck> m_deck;
  int m_slide = 0;
  SlideScene::Marks m_marks;
  mutable std::optional<SlideScene> m_scene;  // laid out on demand
};
