#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

#include "app/Form1.h"
#include "base/MousePointer.h"
#include "chrome/SkinFile.h"
#include "chrome/gui/PointerImage.h"
#include "chrome/gui/SkinFramework.h"
#include "ui_Form1.h"

namespace {
// The skin engine's option bit switched on with a skin.
constexpr int skinOptionBit = 1;

// The rules below name the window's own controls (on the window or in one of
// its frames): the dialogs the window owns are its children too and keep
// their own look.
QString ownControls(const QString& kind) {
  return QStringLiteral("Form1 > %1, Form1 > QGroupBox > %1").arg(kind);
}

// Frames as designed: a thin border with the caption standing on its top line.
QString framesSheet() {
  return QStringLiteral(
      "Form1 > QGroupBox { border: 1px solid palette(mid); margin-top: 7px; }\n"
      "Form1 > QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px;"
      " padding: 0px 2px; }\n");
}

// The colour of the frames and option buttons (and of any check box or label).
// Kept in the window's style sheet, so a skin applied later can still restyle them.
QString coloursSheet(const QColor& controls) {
  const QStringList selectors = {
      ownControls(QStringLiteral("QGroupBox")), QStringLiteral("Form1 > QGroupBox::title"),
      ownControls(QStringLiteral("QRadioButton")), ownControls(QStringLiteral("QCheckBox")),
      ownControls(QStringLiteral("QLabel"))};
  return QStringLiteral("%1 { background-color: %2; }\n")
      .arg(selectors.join(QLatin1String(", ")), controls.name());
}
}  // namespace

void Form1::setUpChrome() {
  m_skin = std::make_unique<SkinFramework>();
  paintDesignColours();
  // Controls with a pointer of their own show it again at the default pointer.
  for (QWidget* control : findChildren<QWidget*>())
    if (control->testAttribute(Qt::WA_SetCursor)) m_designedCursors.insert(control, control->cursor());

  // Mouse moves reach a control only when it tracks the mouse. The
  // presentation list hooks its own viewport (its drag handling comes after the hover).
  QList<QWidget*> hovered;
  for (QPushButton* button : findChildren<QPushButton*>()) hovered << button;
  hovered << this << m_ui->Frame1 << m_ui->Frame2 << m_ui->ListView2 << m_ui->ListView2->viewport()
          << m_ui->ListView2->header()->viewport();
  for (QWidget* control : hovered) {
    control->setMouseTracking(true);
    control->installEventFilter(this);
  }
}

void Form1::paintDesignColours() {
  setStyleSheet(framesSheet() + coloursSheet(Qt::white));
}

bool Form1::filterChromeEvent(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseMove) return false;
  if (watched == m_ui->PushButton7) {
    PushButton7_MouseMove();
  } else if (auto* button = qobject_cast<QPushButton*>(watched); button && isAncestorOf(button)) {
    buttonHover();
  } else if (watched == this || watched == m_ui->Frame1 || watched == m_ui->Frame2) {
    // Qt hands a move that a control leaves unhandled on to the frame or window
    // behind it; only a move over the background itself is a hover of the surface.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (!static_cast<QWidget*>(watched)->childAt(at)) surfaceHover();
  } else if (watched == m_ui->ListView2 || watched == m_ui->ListView2->viewport() ||
             watched == m_ui->ListView2->header()->viewport()) {
    surfaceHover();
  }
  return false;
}

void Form1::setMousePointer(int value) {
  if (value == m_mousePointer) return;
  m_mousePointer = value;
  applyMousePointer();
}

void Form1::applyMousePointer() {
  const QList<QWidget*> controls = findChildren<QWidget*>();
  if (m_mousePointer != MousePointer::Hourglass && m_mousePointer != MousePointer::Custom) {
    unsetCursor();
    for (QWidget* control : controls) {
      const auto designed = m_designedCursors.constFind(control);
      if (designed != m_designedCursors.constEnd())
        control->setCursor(*designed);
      else
        control->unsetCursor();
    }
    return;
  }
  // The window pointer shows over every control, the text box included.
  const QCursor shown = m_mousePointer == MousePointer::Hourglass ? QCursor(Qt::WaitCursor) : m_handPointer;
  setCursor(shown);
  for (QWidget* control : controls) control->setCursor(shown);
}

void Form1::buttonHover() {
  if (m_mousePointer != MousePointer::Hourglass) setMousePointer(MousePointer::Custom);
}

void Form1::surfaceHover() {
  if (m_mousePointer != MousePointer::Hourglass) setMousePointer(MousePointer::Default);
}

// The Start/Stop button shows the hand even over a busy window.
void Form1::PushButton7_MouseMove() {
  setMousePointer(MousePointer::Custom);
}

void Form1::loadHandPointer(const QString& path) {
  m_handPointer = loadPointerImage(path);
  if (m_mousePointer == MousePointer::Custom) applyMousePointer();
}

void Form1::applySkinIfPresent() {
  const QString skinFile = SkinFile::pathIn(m_services.programFolder);
  if (!SkinFile::isPresent(skinFile)) return;
  // The window, its frames and option buttons take the button-face colour.
  const QColor face = QApplication::palette().color(QPalette::Button);
  // The window's own colour goes through its palette: a style rule on the
  // window itself would take the window's designed font from its controls.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, face);
  setPalette(colours);
  setStyleSheet(framesSheet() + coloursSheet(face));
  m_skin->loadSkin(skinFile, QString());
  m_skin->setOptions(m_skin->options() | skinOptionBit);
  m_skin->setAutoApplyNewWindows(true);
  m_skin->setAutoApplyNewThreads(true);
  m_skin->applyWindow(*this);
}
