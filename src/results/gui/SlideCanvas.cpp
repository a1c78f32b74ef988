/*
 * Shows one slide of a deck through a SlideScene that is built on first use and kept for later
 * paints and wheel events. A new slide or size only drops the scene; the next scene() call builds
 * it again from the deck, marks and current size.
 */
#include "results/gui/SlideCanvas.h"

#include <QPainter>
#include <QWheelEvent>

namespace {
// How far one step of a mouse wheel scrolls the band: three lines of its text.
constexpr double pixelsPerWheelStep = 3 * 18;
constexpr double angleOfWheelStep = 120;
}  // namespace

SlideCanvas::SlideCanvas(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background, so painting has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

SlideCanvas::~SlideCanvas() = default;

void SlideCanvas::setSlide(std::shared_ptr<const Deck> deck, int slide, const SlideScene::Marks& marks) {
  m_deck = std::move(deck);
  m_slide = slide;
  m_marks = marks;
  m_scene.reset();
  update();
}

const SlideScene& SlideCanvas::scene() const {
  if (!m_scene) m_scene.emplace(m_deck, m_slide, QSizeF(size()), m_marks);
  return *m_scene;
}

void SlideCanvas::resizeEvent(QResizeEvent* event) {
  m_scene.reset();
  QWidget::resizeEvent(event);
}

void SlideCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  scene().paint(painter);
}

void SlideCanvas::wheelEvent(QWheelEvent* event) {
  const SlideScene& shown = scene();
  if (shown.band().isEmpty() || !shown.band().contains(event->position())) {
    QWidget::wheelEvent(event);
    return;
  }
  // Touchpads say how far in pixels; wheels in steps.
  const double pixels = !event->pixelDelta().isNull()
                            ? -event->pixelDelta().y()
                            : -event->angleDelta().y() / angleOfWheelStep * pixelsPerWheelStep;
  // The scene() call above has made sure that m_scene is set.
  if (m_scene->scrollBand(pixels)) update();
  // Accepted even when nothing moved, so that the wheel over the band does not scroll a parent.
  event->accept();
}
