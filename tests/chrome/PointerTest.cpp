/*
 * Sends mouse moves to the controls of a loaded Form1 and checks both the pointer value the window
 * keeps and the cursor shape its controls show. There is one value for the whole window, so what
 * one move leaves behind is the start of the next, and the order of moves matters. The hand
 * picture is a file in the program folder that has to be written before load; two tests go without
 * a usable one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include "CursorFixture.h"
#include "base/MousePointer.h"
#include "support/Form1Harness.h"

namespace {

// A mouse move with no button held, as the window system sends while hovering.
void moveOver(QWidget* control) {
  // A point in the control's own coordinates; the event carries it in screen coordinates as well.
  const QPointF at(2, 2);
  QMouseEvent move(QEvent::MouseMove, at, control->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // sendEvent returns after the event has been handled, so a test can check the pointer straight
  // away. The event goes to this control whatever lies under the real mouse.
  QApplication::sendEvent(control, &move);
}

// For a control with no cursor of its own, Qt answers with its parent's, so a shape set on the
// window can show up here for its children.
Qt::CursorShape shapeOver(QWidget* control) {
  return control->cursor().shape();
}

struct PointerFixture : ::testing::Test {
  Form1Harness h;
  // An empty prompt list after load shows that the hand was read without an error report.
  void startWithHand() {
    ASSERT_TRUE(
        writeFile(QDir(h.programFolder.path()).filePath("HAND-M.CUR"), cursorFileBytes(32, QPoint(10, 1))));
    ASSERT_TRUE(h.load());
    ASSERT_TRUE(h.prompts.calls.empty());
  }
};

}  // namespace

TEST_F(PointerFixture, ButtonsShowTheHandAndSurfacesTheDefault) {
  startWithHand();
  Ui::Form1& ui = h.ui();
  Form1& window = *h.window;
  moveOver(&window);
  EXPECT_EQ(window.mousePointer(), MousePointer::Default);
  moveOver(ui.PushButton11);
  EXPECT_EQ(window.mousePointer(), MousePointer::Custom);
  EXPECT_EQ(shapeOver(ui.PushButton11), Qt::BitmapCursor);
  // The same hot spot that startWithHand wrote, so the shape comes from that file.
  EXPECT_EQ(ui.PushButton11->cursor().hotSpot(), QPoint(10, 1));
  // Straight from a button onto the text box: the hand stays, over the text box too.
  moveOver(ui.Text1);
  EXPECT_EQ(window.mousePointer(), MousePointer::Custom);
  EXPECT_EQ(shapeOver(ui.Text1), Qt::BitmapCursor);
  moveOver(&window);
  EXPECT_EQ(window.mousePointer(), MousePointer::Default);
  EXPECT_EQ(shapeOver(&window), Qt::ArrowCursor);
  EXPECT_EQ(shapeOver(ui.PushButton11), Qt::ArrowCursor);
  EXPECT_EQ(shapeOver(ui.Text1), Qt::IBeamCursor);  // the text box's own pointer comes back
}

TEST_F(PointerFixture, EveryControlOfTheHoverFamilyHasItsHandler) {
  startWithHand();
  Ui::Form1& ui = h.ui();
  Form1& window = *h.window;
  const QList<QWidget*> buttons = {ui.PushButton2,  ui.PushButton3,  ui.PushButton4,  ui.PushButton5,
                                   ui.PushButton6,  ui.PushButton7,  ui.PushButton8,  ui.PushButton9,
                                   ui.PushButton10, ui.PushButton11, ui.PushButton12, ui.PushButton14,
                                   ui.PushButton15, ui.PushButton16};
  // Qt delivers the mouse moves of a list and of its header to their viewports, so those stand
  // here in place of the views.
  const QList<QWidget*> surfaces = {&window, ui.Frame1, ui.Frame2, ui.ListView2->viewport(),
                                    ui.ListView2->header()->viewport()};
  for (QWidget* button : buttons) {
    for (QWidget* surface : surfaces) {
      // Set anew before each surface, so that the default seen afterwards can only come from this
      // move.
      window.setMousePointer(MousePointer::Custom);
      moveOver(surface);
      EXPECT_EQ(window.mousePointer(), MousePointer::Default) << surface->objectName().toStdString();
    }
    // The last surface left the default, so the hand seen next is this button's doing.
    moveOver(button);
    EXPECT_EQ(window.mousePointer(), MousePointer::Custom) << button->objectName().toStdString();
  }
  // Controls outside the family leave the pointer as it was.
  for (QWidget* other : QList<QWidget*>{ui.Option1, ui.Option2, ui.Option3, ui.Option4, ui.Text1, ui.Combo1,
                                        ui.ProgressBar1}) {
    // A surface's handler would turn this value into the default.
    window.setMousePointer(MousePointer::Custom);
    moveOver(other);
    EXPECT_EQ(window.mousePointer(), MousePointer::Custom) << other->objectName().toStdString();
  }
}

TEST_F(PointerFixture, TheBusyPointerStaysExceptOverStartStop) {
  startWithHand();
  Ui::Form1& ui = h.ui();
  Form1& window = *h.window;
  window.setMousePointer(MousePointer::Hourglass);
  EXPECT_TRUE(window.isBusy());
  for (QWidget* control :
       QList<QWidget*>{ui.PushButton12, ui.PushButton4, &window, ui.Frame1, ui.ListView2->viewport()}) {
    // The value is not set again between moves, so the hourglass has to outlast all five.
    moveOver(control);
    EXPECT_EQ(window.mousePointer(), MousePointer::Hourglass) << control->objectName().toStdString();
  }
  // The busy pointer shows over the whole window, controls included.
  for (QWidget* control :
       QList<QWidget*>{&window, ui.PushButton12, ui.Text1, ui.ListView1->viewport(), ui.Combo1})
    EXPECT_EQ(shapeOver(control), Qt::WaitCursor) << control->objectName().toStdString();
  // Start/Stop shows the hand even then; the next surface gives the default and the hourglass is gone.
  moveOver(ui.PushButton7);
  EXPECT_EQ(window.mousePointer(), MousePointer::Custom);
  EXPECT_EQ(shapeOver(ui.PushButton7), Qt::BitmapCursor);
  moveOver(ui.Frame2);
  EXPECT_EQ(window.mousePointer(), MousePointer::Default);
  // The same button left the hourglass alone above; with the busy pointer gone it brings up the
  // hand again.
  moveOver(ui.PushButton12);
  EXPECT_EQ(window.mousePointer(), MousePointer::Custom);
}

TEST_F(PointerFixture, WithoutTheHandFileTheCustomPointerIsTheArrow) {
  ASSERT_TRUE(h.load());
  // A missing hand file is no error: nothing is reported, the window's value still turns to
  // Custom, and only the shape falls back to the arrow.
  EXPECT_TRUE(h.prompts.calls.empty());
  moveOver(h.ui().PushButton3);
  EXPECT_EQ(h.window->mousePointer(), MousePointer::Custom);
  EXPECT_EQ(shapeOver(h.ui().PushButton3), Qt::ArrowCursor);
}

TEST_F(PointerFixture, AHandFileThatIsNoPictureIsReportedAndStartUpGoesOn) {
  ASSERT_TRUE(
      writeFile(QDir(h.programFolder.path()).filePath("HAND-M.CUR"), QByteArray("text, not a cursor")));
  // Stored before load, so that the text box can show whether start-up still restored it despite
  // the bad picture.
  h.settings->write("Text1", "kept");
  ASSERT_TRUE(h.load());
  const QStringList reports = h.prompts.errorReports();
  // Ends the test here if there is no report, as reports[0] is read next.
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(
      reports[0].startsWith("Invalid picture\r\nin Deckscour2021/08/31.Form1.Form_Load at line 106\r\r"));
  EXPECT_EQ(h.ui().Text1->text(), "kept");
  moveOver(h.ui().PushButton3);
  EXPECT_EQ(shapeOver(h.ui().PushButton3), Qt::ArrowCursor);
}
