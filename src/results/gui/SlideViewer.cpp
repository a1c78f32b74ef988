/*
 * Keeps one window that is filled again for each result: setHit stores the marks to come, and show
 * takes them over together with a copy of the deck. Buttons, number box and keys all lead to
 * goToSlide, which clamps the number, and from there to refresh, which brings the title, the bar
 * and the canvas in line with m_slide. Slides count from 1, and 0 means none has been chosen yet.
 * setHit has to be called before show, or the slide appears with the marks of an earlier hit.
 */
#include "results/gui/SlideViewer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/AppTitle.h"
#include "base/Prompts.h"
#include "results/gui/SlideCanvas.h"

namespace {
// The viewer's first size: a 4:3 slide of comfortable reading size plus the bar.
constexpr int initialWidth = 960;
constexpr int initialHeight = 780;
// The most of the screen the viewer takes when it first opens.
constexpr double screenShare = 0.9;
// Above and below the buttons of the bar.
constexpr int barTop = 6, barBottom = 8, barMargins = barTop + barBottom;
}  // namespace

// Prompts is held by reference and must outlive the window. Qt::Window makes this a window of its
// own even when it has a parent.
SlideViewer::SlideViewer(OpenFile openFile, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), m_openFile(std::move(openFile)), m_prompts(prompts) {
  setObjectName(QStringLiteral("SlideViewer"));
  // Closing just hides the window, so the same object can be shown again with its size kept.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(initialWidth, initialHeight);

  // The canvas is the first child widget, as lookups by type expect.
  m_canvas = new SlideCanvas(this);
  m_changed = new QLabel(this);
  m_changed->setObjectName(QStringLiteral("changedNotice"));
  m_changed->setWordWrap(true);
  m_changed->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_changed->setStyleSheet(
      QStringLiteral("QLabel { background: #fff4ce; color: #4d3800; padding: 6px 10px; "
                     "border-bottom: 1px solid #e8d48a; }"));
  m_changed->hide();
  m_previous = new QPushButton(tr("\u2039 Previous"), this);
  m_next = new QPushButton(tr("Next \u203A"), this);
  m_number = new QSpinBox(this);
  m_number->setObjectName(QStringLiteral("slideNumber"));
  m_number->setAccelerated(true);
  // Without this, typing 12 would go to slide 1 on the way.
  m_number->setKeyboardTracking(false);
  m_of = new QLabel(this);
  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("status"));
  m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_open = new QPushButton(tr("Open in default application"), this);
  m_open->setObjectName(QStringLiteral("openInDefaultApplication"));
  m_open->setToolTip(tr("Open the presentation in the application the desktop uses for it"));
  // A click then leaves the keyboard focus where it was, while Tab still reaches the buttons.
  for (QPushButton* b : {m_previous, m_next, m_open}) b->setFocusPolicy(Qt::TabFocus);
  m_previous->setToolTip(tr("Previous slide (Left, Page Up)"));
  m_next->setToolTip(tr("Next slide (Right, Page Down)"));

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(10, barTop, 10, barBottom);
  bar->setSpacing(8);
  bar->addWidget(m_previous);
  bar->addWidget(new QLabel(tr("Slide"), this));
  bar->addWidget(m_number);
  bar->addWidget(m_of);
  bar->addWidget(m_next);
  bar->addSpacing(12);
  bar->addWidget(m_status, 1);
  bar->addWidget(m_open);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_changed);
  layout->addWidget(m_canvas, 1);
  layout->addLayout(bar);

  // No range check is needed here or in the next handler, as goToSlide clamps.
  connect(m_previous, &QPushButton::clicked, this, [this] { goToSlide(m_slide - 1); });
  connect(m_next, &QPushButton::clicked, this, [this] { goToSlide(m_slide + 1); });
  connect(m_number, &QSpinBox::valueChanged, this, [this](int n) {
    if (n != m_slide) goToSlide(n);
  });
  connect(m_open, &QPushButton::clicked, this, &SlideViewer::openInDefaultApplication);
  // Lets eventFilter see the box's key presses before the box acts on them.
  m_number->installEventFilter(this);
  m_canvas->setFocus();
}

SlideViewer::~SlideViewer() = default;

// Leaves m_marks alone, so a slide already on screen keeps its marks if it is redrawn before the
// next show().
void SlideViewer::setHit(const ShownHit& hit) {
  m_nextMarks.term = hit.term;
  m_nextMarks.options = hit.options;
  m_nextMarks.hit = hit;
}

bool SlideViewer::isShowing() const {
  return isVisible();
}

void SlideViewer::show(const QString& path, const Deck& deck, int slide) {
  m_path = path;
  // Copied, so the caller's deck may go away while the window stays open; the canvas shares this
  // copy.
  m_deck = std::make_shared<const Deck>(deck);
  m_marks = m_nextMarks;
  // The file as it is now against the one the row was found in: the text
  // found may have moved or gone, and what the slide shows is the file as it is.
  const bool changed = m_marks.hit && m_marks.hit->foundIn && regularFileStamp(path) != m_marks.hit->foundIn;
  // The text is cleared as well as hidden, because changedNotice() reads it from the label whether
  // or not that is visible.
  m_changed->setText(changed ? changedSinceSearchText() : QString());
  m_changed->setVisible(changed);
  // No slide has number 0, so goToSlide sees a change and clears the status left by the previous
  // file, even when the slide number is the same.
  m_slide = 0;
  goToSlide(slide);
  // Done once, before the window first appears; later results keep whatever size the user has
  // given it.
  if (!m_sized) {
    m_sized = true;
    fitWindowToSlide();
  }
  QWidget::show();
  // Showing a minimized window does not restore it by itself.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  m_canvas->setFocus();
}

void SlideViewer::close() {
  QWidget::close();
}

// Starts from the full width and derives the height. With 36 of margins and a 40 pixel bar, a
// slide of aspect 0.5625 gives 960 by 595. A tall one of aspect 1.5 would need 1462, so the height
// stops at 780 and the width is worked back from it: 704 / 1.5 + 36, which is 505.
void SlideViewer::fitWindowToSlide() {
  // A window of the slide's shape, as wide as planned unless the screen is smaller.
  const double aspect =
      m_deck->slideWidth > 0 && m_deck->slideHeight > 0
          ? static_cast<double>(m_deck->slideHeight) / static_cast<double>(m_deck->slideWidth)
          : 0.75;
  // Taken from the button's size hint because the layout may not have run before the window is
  // first shown.
  const int barHeight = m_open->sizeHint().height() + barMargins;
  const int around = 2 * SlideCanvas::pageMargin;
  QSize room(initialWidth, initialHeight);
  // An available area of 1000 by 700 leaves room for 900 by 630. Without a screen the planned size
  // stands.
  if (const QScreen* where = screen()) room = room.boundedTo(where->availableGeometry().size() * screenShare);
  int width = room.width();
  int height = static_cast<int>((width - around) * aspect) + around + barHeight;
  if (height > room.height()) {
    height = room.height();
    width = static_cast<int>((height - barHeight - around) / aspect) + around;
  }
  resize(std::max(width, minimumSizeHint().width()), std::max(height, minimumSizeHint().height()));
}

int SlideViewer::slideCount() const {
  return m_deck ? static_cast<int>(m_deck->slides.size()) : 0;
}

void SlideViewer::goToSlide(int slide) {
  const int count = slideCount();
  if (count == 0) return;
  // Stepping back from the first slide or on from the last stays there. The count of zero is
  // handled above because the bounds would otherwise be reversed.
  const int target = std::clamp(slide, 1, count);
  if (target != m_slide) m_status->clear();  // it named the slide left behind
  m_slide = target;
  refresh();
}

void SlideViewer::refresh() {
  const int count = slideCount();
  setWindowTitle(tr("%1 - Slide %2").arg(QFileInfo(m_path).fileName()).arg(m_slide));
  {
    // Setting the range or value would emit valueChanged and lead back into goToSlide in the
    // middle of this update.
    const QSignalBlocker quiet(m_number);
    m_number->setRange(count > 0 ? 1 : 0, count);
    m_number->setValue(m_slide);
  }
  m_of->setText(tr("of %1").arg(count));
  m_previous->setEnabled(m_slide > 1);
  m_next->setEnabled(m_slide < count);
  m_canvas->setSlide(m_deck, m_slide, m_marks);
}

QString SlideViewer::noApplicationText(const QString& path) {
  return QStringLiteral("No application is set to open \"%1\".").arg(path);
}

void SlideViewer::openInDefaultApplication() {
  if (m_path.isEmpty()) return;
  // An empty m_openFile counts as a failure to open, so the user gets the same message.
  const bool opened = m_openFile && m_openFile(m_path);
  // Set in both cases, so the slide number can still be read in the bar after the message box is
  // gone.
  m_status->setText(opened ? tr("Opened in the default application: go to slide %1.").arg(m_slide)
                           : tr("The hit is on slide %1.").arg(m_slide));
  if (!opened)
    m_prompts.message(noApplicationText(m_path), shortAppTitle(), Prompts::Buttons::Ok,
                      Prompts::Icon::Warning);
}

QString SlideViewer::changedSinceSearchText() {
  return QStringLiteral("This file has changed since it was searched; the text found may no longer be here");
}

QString SlideViewer::changedNotice() const {
  return m_changed->text();
}

QString SlideViewer::statusText() const {
  return m_status->text();
}

// True means the key belongs to the viewer, even when the slide was already the first or last and
// nothing moved.
bool SlideViewer::handleKey(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
      goToSlide(m_slide - 1);
      return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
      goToSlide(m_slide + 1);
      return true;
    case Qt::Key_Home:
      goToSlide(1);
      return true;
    case Qt::Key_End:
      // With no slides this passes 0, which goToSlide ignores.
      goToSlide(slideCount());
      return true;
    case Qt::Key_Escape:
      close();
      return true;
    default:
      return false;
  }
}

void SlideViewer::keyPressEvent(QKeyEvent* event) {
  // Combinations such as Ctrl+Home are left to the base class.
  if (event->modifiers() == Qt::NoModifier && handleKey(event->key())) return;
  QWidget::keyPressEvent(event);
}

bool SlideViewer::eventFilter(QObject* watched, QEvent* event) {
  // The number box keeps its arrows for stepping, which moves the slide too;
  // the page keys and Escape act on the viewer.
  if (watched == m_number && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true keeps the key from the box, which would otherwise step by its own page size.
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Escape) return handleKey(key);
  }
  return QWidget::eventFilter(watched, event);
}
