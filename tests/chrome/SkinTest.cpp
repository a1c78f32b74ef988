/*
 * Loads the window with and without a skin file, x/o.cjs in the program folder, and checks the
 * colours and fonts its controls end up with. Without the file the frames and option buttons are
 * white; with it they take the application's button colour, and the file's style sheet rules
 * recolour other controls. Each test puts the file in place before load. Colours are read from
 * palettes, so nothing has to be painted.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>

#include "CursorFixture.h"
#include "support/Form1Harness.h"

namespace {

// Style sheet colours reach the palette when a control is polished, which Qt otherwise leaves
// until it is first shown; without this call the old colour could be read.
QColor background(QWidget* control) {
  control->ensurePolished();
  return control->palette().color(control->backgroundRole());
}

// The frames and option buttons, whose colour the skin changes.
QList<QWidget*> colouredControls(Ui::Form1& ui) {
  return {ui.Frame1, ui.Frame2, ui.Option1, ui.Option2, ui.Option3, ui.Option4};
}

}  // namespace

TEST(Skin, WithoutTheFileTheWindowKeepsItsDesignedColours) {
  for (bool folderNamedLikeTheFile : {false, true}) {
    Form1Harness h;
    // A folder called o.cjs is not a skin file.
    if (folderNamedLikeTheFile) {
      // Makes x and, inside it, a folder with the skin file's name.
      ASSERT_TRUE(QDir(h.programFolder.path()).mkpath("x/o.cjs"));
    }
    ASSERT_TRUE(h.load());
    EXPECT_TRUE(h.prompts.calls.empty());
    for (QWidget* control : colouredControls(h.ui()))
      EXPECT_EQ(background(control), QColor(Qt::white)) << control->objectName().toStdString();
  }
}

TEST(Skin, TheFileRestylesTheWindowAfterTheFaceColourIsSet) {
  Form1Harness h;
  ASSERT_TRUE(QDir(h.programFolder.path()).mkpath("x"));
  ASSERT_TRUE(writeFile(
      QDir(h.programFolder.path()).filePath("x/o.cjs"),
      "QPushButton { color: rgb(1, 2, 3); }\nQLineEdit { background-color: rgb(250, 240, 200); }\n"));
  ASSERT_TRUE(h.load());
  EXPECT_TRUE(h.prompts.calls.empty());
  Ui::Form1& ui = h.ui();
  // Taken from the running application, as the button colour differs between styles and systems.
  const QColor face = QApplication::palette().color(QPalette::Button);
  for (QWidget* control : colouredControls(ui))
    EXPECT_EQ(background(control), face) << control->objectName().toStdString();
  EXPECT_EQ(background(h.window.get()), face);
  ui.PushButton3->ensurePolished();
  EXPECT_EQ(ui.PushButton3->palette().color(QPalette::ButtonText), QColor(1, 2, 3));
  EXPECT_EQ(background(ui.Text1), QColor(250, 240, 200));
}

TEST(Skin, AnUnreadableSkinIsReportedUnderTheFirstStatement) {
  Form1Harness h;
  ASSERT_TRUE(QDir(h.programFolder.path()).mkpath("x"));
  // The length is given because the third byte is zero; without it the array would end after two
  // bytes.
  ASSERT_TRUE(writeFile(QDir(h.programFolder.path()).filePath("x/o.cjs"), QByteArray("\xff\xfe\x00skin", 7)));
  h.settings->write("Text1", "after the skin");
  ASSERT_TRUE(h.load());
  const QStringList reports = h.prompts.errorReports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].contains("in Deckscour2021/08/31.Form1.Form_Load at line 100\r\r"));
  EXPECT_EQ(h.ui().Text1->text(), "after the skin");  // start-up went on
}

TEST(Skin, TheDesignedColoursStayOnTheWindowsOwnControls) {
  Form1Harness h;
  ASSERT_TRUE(h.load());
  // A label of a dialog the window owns keeps the dialog's colour.
  QDialog dialog(h.window.get());
  QLabel label(QStringLiteral("text"), &dialog);
  QGroupBox box(&dialog);
  // A style sheet on a window also reaches the dialogs it owns, so a rule for labels or group
  // boxes in general would turn these two white.
  EXPECT_NE(background(&label), QColor(Qt::white));
  EXPECT_NE(background(&box), QColor(Qt::white));
  EXPECT_EQ(background(h.ui().Option3), QColor(Qt::white));
}

TEST(Skin, ControlsKeepTheWindowsFontUnderASkin) {
  Form1Harness h;
  ASSERT_TRUE(QDir(h.programFolder.path()).mkpath("x"));
  // The rule sets a colour and no font, so any change of font below would be a side effect of
  // applying a skin.
  ASSERT_TRUE(writeFile(QDir(h.programFolder.path()).filePath("x/o.cjs"), "QPushButton { color: white; }\n"));
  ASSERT_TRUE(h.load());
  Ui::Form1& ui = h.ui();
  for (QWidget* control :
       QList<QWidget*>{ui.Frame1, ui.Option3, ui.Text1, ui.ListView1->header(), ui.Combo1}) {
    control->ensurePolished();
    EXPECT_EQ(control->font().family(), "Arial") << control->objectName().toStdString();
    EXPECT_TRUE(control->font().bold()) << control->objectName().toStdString();
    EXPECT_EQ(control->font().pointSizeF(), 9.0);
  }
  // The button is the kind of control the rule names, and it still keeps its own size, larger than
  // the 9 points of the others.
  EXPECT_EQ(ui.PushButton3->font().pointSizeF(), 11.25);
}
