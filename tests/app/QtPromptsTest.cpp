/*
 * Drives the real Qt dialogs behind QtPrompts with no user present. A prompt call does not return
 * until its dialog closes, so a test first arms whenShown, whose timer keeps ticking in the
 * dialog's own event loop, copies what it needs into captured locals and closes the dialog. The
 * call then returns, and both its answer and the copied values are checked. Each whenShown
 * therefore comes before the call it serves, and its action has to close the dialog or the test
 * would hang. The filter conversion is checked directly, without a dialog.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app/QtPrompts.h"

namespace {

// Runs `act` on the first modal dialog of type D once it is shown; the dialog
// is then expected to be closed by `act`.
template <typename D>
void whenShown(std::function<void(D&)> act) {
  // Allocated on the heap because the timer has to outlive this function, which returns before the
  // dialog exists.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    // The cast gives null both when no modal widget is up and when it is of another type, so the
    // timer simply tries again at its next tick.
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      // Stopped before `act` runs, so that events processed inside `act` cannot start it a second
      // time. Deletion is deferred because this code runs within the timer's own signal.
      poll->stop();
      poll->deleteLater();
      act(*dialog);
    }
  });
  poll->start(10);
}

}  // namespace

TEST(QtPrompts, MessageBoxShowsTextTitleIconAndButtons) {
  QtPrompts prompts;
  QString seenText, seenTitle;
  QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
  Qt::TextFormat seenFormat = Qt::AutoText;
  whenShown<QMessageBox>([&](QMessageBox& box) {
    seenText = box.text();
    seenTitle = box.windowTitle();
    seenIcon = box.icon();
    seenFormat = box.textFormat();
    // Rejecting is the way out when there is no No button: the box still closes and the checks
    // below can run.
    if (QAbstractButton* no = box.button(QMessageBox::No))
      no->click();
    else
      box.reject();
  });
  const Prompts::Answer answer =
      prompts.message(QStringLiteral("<b>first</b>\r\nsecond\rthird"), QStringLiteral("Deckscour"),
                      Prompts::Buttons::YesNo, Prompts::Icon::Warning);
  EXPECT_EQ(answer, Prompts::Answer::No);
  // A lone CR ends a line too; markup stays text.
  EXPECT_EQ(seenText, QStringLiteral("<b>first</b>\nsecond\nthird"));
  EXPECT_EQ(seenFormat, Qt::PlainText);
  EXPECT_EQ(seenTitle, QStringLiteral("Deckscour"));
  EXPECT_EQ(seenIcon, QMessageBox::Warning);

  int buttons = 0;
  // accept() closes the box without a click on a button, and the answer is still expected to be
  // Ok.
  whenShown<QMessageBox>([&](QMessageBox& box) {
    buttons = static_cast<int>(box.buttons().size());
    box.accept();
  });
  EXPECT_EQ(prompts.message(QStringLiteral("Done."), QStringLiteral("Deckscour"), Prompts::Buttons::Ok,
                            Prompts::Icon::None),
            Prompts::Answer::Ok);
  EXPECT_EQ(buttons, 1);
}

// The prompts object is given `main`, but `viewer` is the active window when the box opens, so the
// box must take `viewer` as its parent.
TEST(QtPrompts, ABoxOpensOverTheWindowTheUserIsWorkingIn) {
  QWidget main, viewer;
  QtPrompts prompts(&main);
  main.show();
  viewer.show();
  QApplication::setActiveWindow(&viewer);
  ASSERT_EQ(QApplication::activeWindow(), &viewer);
  QWidget* parent = nullptr;
  whenShown<QMessageBox>([&](QMessageBox& box) {
    parent = box.parentWidget();
    box.accept();
  });
  prompts.message(QStringLiteral("No application is set to open \"a.pptx\"."), QStringLiteral("Deckscour"),
                  Prompts::Buttons::Ok, Prompts::Icon::Warning);
  EXPECT_EQ(parent, &viewer);
}

TEST(QtPrompts, InputBoxAnswersTheTextOrNothingWhenCancelled) {
  QtPrompts prompts;
  QString seenDefault, seenLabel;
  whenShown<QInputDialog>([&](QInputDialog& dialog) {
    seenDefault = dialog.textValue();
    seenLabel = dialog.labelText();
    // The spaces at both ends show that the text comes back untrimmed.
    dialog.setTextValue(QStringLiteral("  spaced  "));
    dialog.accept();
  });
  EXPECT_EQ(prompts.input(QStringLiteral("Enter set:"), QStringLiteral("Deckscour"),
                          QStringLiteral("search for this")),
            QStringLiteral("  spaced  "));
  EXPECT_EQ(seenDefault, QStringLiteral("search for this"));
  EXPECT_EQ(seenLabel, QStringLiteral("Enter set:"));

  whenShown<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
  // Qt compares a null and an empty string as equal, so this accepts either as the answer to a
  // cancelled box.
  EXPECT_EQ(prompts.input(QStringLiteral("Enter set:"), QStringLiteral("Deckscour"), QStringLiteral("x")),
            QString());
}

TEST(QtPrompts, OpenDialogOffersTheTranslatedFiltersAndAnswersFullPaths) {
  QTemporaryDir dir;
  QFile a(dir.filePath(QStringLiteral("a.txt")));
  ASSERT_TRUE(a.open(QIODevice::WriteOnly));
  a.close();
  QtPrompts prompts;
  QStringList seenFilters;
  QString seenTitle;
  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    seenFilters = dialog.nameFilters();
    seenTitle = dialog.windowTitle();
    dialog.setDirectory(dir.path());
    dialog.selectFile(QStringLiteral("a.txt"));
    // QFileDialog::accept() is protected, but as a slot it can be invoked by name.
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  const QStringList chosen = prompts.openFiles(
      QStringLiteral("Load List(s)"), QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|"));
  EXPECT_EQ(seenTitle, QStringLiteral("Load List(s)"));
  EXPECT_EQ(seenFilters, QStringList({"Text Files (*.txt)", "All Files (*.*)"}));
  EXPECT_EQ(chosen, QStringList{dir.filePath(QStringLiteral("a.txt"))});

  whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_TRUE(prompts.openFiles(QStringLiteral("Load"), QStringLiteral("All Files (*.*)|*.*|")).isEmpty());
}

TEST(QtPrompts, FilterTranslation) {
  struct Case {
    const char* given;
    const char* qt;
  };
  // The input alternates descriptions and patterns, separated by bars, with the last bar optional.
  // The patterns end up in parentheses after the description, parted by spaces instead of
  // semicolons, and replace a list already there: `PowerPoint (*.ppt;*.pptx)` does not get a
  // second pair. A description without a pattern yields nothing.
  const Case cases[] = {
      {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*|", "Text Files (*.txt);;All Files (*.*)"},
      {"PowerPoint (*.ppt;*.pptx)|*.ppt;*.pptx", "PowerPoint (*.ppt *.pptx)"},
      {"PowerPoint Files (*.p*)|*.p*|All Files (*.*)|*.*|OpenDocument Presentations (*.odp "
       "*.otp)|*.odp;*.otp|",
       "PowerPoint Files (*.p*);;All Files (*.*);;OpenDocument Presentations (*.odp *.otp)"},
      {"Text|*.txt|", "Text (*.txt)"},
      {"Lonely name|", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QtPrompts::qtFilter(QString::fromUtf8(c.given)), QString::fromUtf8(c.qt)) << c.given;
}
