#include "results/gui/SlideCanvas.h"

#include <QPainter>

SlideCanvas::SlideCanvas(QWidget* parent) : QWidget(parent) {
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
