#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <optional>

#include "app/gui/Form1.h"
#include "chrome/MousePointer.h"
#include "chrome/SkinFile.h"
#include "chrome/gui/PointerImage.h"
#include "chrome/gui/SkinFramework.h"
#include "ui_Form1.h"

namespace {
// The skin engine's option bit switched on with a skin.
constexpr int skinOptionBit = 1;

// Frames as designed: a thin border with the caption standing on its top line.
QString framesSheet() {
  return QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); margin-top: 7px; }\n"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0px "
      "2px; }\n");
}

// The colour of the frames, the option buttons (and any check box or label)
// and, when given, of the window itself. Kept in the window's style sheet so a
// skin loaded later can still restyle them.
QString coloursSheet(const QColor& controls, std::optional<QColor> window) {
  QString sheet =
      QStringLiteral(
          "QGroupBox, QGroupBox::title, QRadioButton, QCheckBox, QLabel { background-color: %1; }\n")
          .arg(controls.name());
  if (window) sheet += QStringLiteral("QWidget#Form1 { background-color: %1; }\n").arg(window->name());
  return sheet;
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
  setStyleSheet(framesSheet() + coloursSheet(Qt::white, std::nullopt));
}

bool Form1::filterChromeEvent(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseMove) return false;
  if (watched == m_ui->PushButton7) {
    PushButton7_MouseMove();
  } else if (auto* button = qobject_cast<QPushButton*>(watched); button && isAncestorOf(button)) {
    buttonHover();
  } else if (watched == this || watched == m_ui->Frame1 || watched == m_ui->Frame2 ||
             watched == m_ui->ListView2 || watched == m_ui->ListView2->viewport() ||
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
  setStyleSheet(framesSheet() + coloursSheet(face, face));
  m_skin->loadSkin(skinFile, QString());
  m_skin->setOptions(m_skin->options() | skinOptionBit);
  m_skin->setAutoApplyNewWindows(true);
  m_skin->setAutoApplyNewThreads(true);
  m_skin->applyWindow(*this);
}
