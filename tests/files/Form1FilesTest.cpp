/*
 * Drives the real main window through button clicks, keys and hand-made mouse and drop events,
 * then compares the file list, the prompts shown and the settings stored. A fresh Window per test
 * supplies scripted answers, temporary settings and an empty program folder. Answers are queued
 * before the click that uses them, and a dialog without a queued answer counts as cancelled. Tests
 * that add folders build a second tree, apart from the program folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include "FileTree.h"
#include "app/Form1.h"
#include "base/PlatformPaths.h"
#include "base/Yield.h"
#include "files/SampleFiles.h"
#include "support/FakeHost.h"
#include "support/FakePrompts.h"
#include "support/TempSettings.h"

namespace {

// The real window, offscreen, with scripted prompts and settings in a temporary folder.
struct Window {
  FakePrompts prompts;
  TempSettings settings;
  FakeHostFactory hosts;
  FileTree program;  // the program folder
  QList<QUrl> opened;
  // Declared last and so destroyed first: the form works with the prompts, settings and hosts
  // above, which must outlive it.
  std::unique_ptr<Form1> form;

  Window() {
    form = std::make_unique<Form1>(Form1Services{prompts, *settings, hosts, program.root(), [] { return 1; },
                                                 [this](const QUrl& url) {
                                                   // Records the address instead of opening it and
                                                   // reports success, so no file manager starts during
                                                   // a test.
                                                   opened << url;
                                                   return true;
                                                 }});
    form->show();
    // The mouse helpers take their positions from the laid-out rows, so the window must be on show
    // before a test uses them.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  PresentationListModel& list() { return form->presentationList(); }
  QTreeView* view() { return form->findChild<QTreeView*>("ListView1"); }
  QWidget* viewport() { return view()->viewport(); }
  void click(const char* button) { form->findChild<QPushButton*>(button)->click(); }
  void fill(const QStringList& paths) {
    for (const QString& p : paths) list().append(p);
  }
  void select(int row) { view()->setCurrentIndex(list().index(row)); }

  QPoint rowCenter(int row) { return view()->visualRect(list().index(row)).center(); }
  // The position within the list and the height on the screen are passed separately, because
  // dragging reacts to both: the first picks the row, the second decides whether the list scrolls.
  // A test can thus try any screen height without moving the window.
  void mouse(QEvent::Type type, QPoint at, double screenY, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(at.x(), screenY), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &event);
  }
  // At 96 dpi, screen row 330 lies in the band from 305 to 364 where exchanges do not scroll the
  // list.
  void press(int row) {
    mouse(QEvent::MouseButtonPress, rowCenter(row), 330, Qt::LeftButton, Qt::LeftButton);
  }
  void moveOver(int row, double screenY = 330, Qt::MouseButtons held = Qt::LeftButton) {
    // A move has no button that caused it, so only the held buttons tell a drag from a plain move.
    mouse(QEvent::MouseMove, rowCenter(row), screenY, Qt::NoButton, held);
  }
  void release(int row) {
    mouse(QEvent::MouseButtonRelease, rowCenter(row), 330, Qt::LeftButton, Qt::NoButton);
  }

  // A drag entering the list, then the drop; returns whether the drag was accepted.
  bool drop(const QMimeData& data) {
    const QPoint at = viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &enter);
    // The drop is sent even when the drag was refused, so a test of refused data also shows that
    // the drop itself adds nothing.
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &dropEvent);
    return enter.isAccepted();
  }
};

// The caller owns the returned object. It must live until the drop has been handled, since the
// events only point to it.
QMimeData* filesMime(const QStringList& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data->setUrls(urls);
  return data;
}

// A file of the tree as a folder's walk adds it: normalised, so with the system's separators.
QString found(const FileTree& t, const QString& relative) {
  return QDir::toNativeSeparators(t.path(relative));
}

}  // namespace

TEST(Form1Files, ListHasOneFileColumnOf7000Twips) {
  Window w;
  EXPECT_EQ(w.view()->model(), &w.list());
  EXPECT_EQ(w.view()->header()->count(), 1);
  EXPECT_EQ(w.list().headerData(0, Qt::Horizontal).toString(), QStringLiteral("PowerPoint File(s)"));
  const int dpi = w.view()->logicalDpiX();
  // 1440 twips make an inch, so a pixel at 96 dpi is 15 twips: 7000 / 15 = 466.67, rounded to 467.
  // Other resolutions scale from there.
  EXPECT_EQ(w.view()->columnWidth(0), qRound(7000 / 15.0 * dpi / 96.0));
  if (dpi == 96) {
    EXPECT_EQ(w.view()->columnWidth(0), 467);
  }
}

TEST(Form1Files, AddByDialogAppendsTheDialogsPathsInOrder) {
  Window w;
  w.click("PushButton3");  // cancelled
  // A cancelled dialog leaves the list alone, yet the call is still recorded, so its title and
  // filter can be checked.
  EXPECT_EQ(w.list().count(), 0);
  ASSERT_EQ(w.prompts.calls.size(), 1u);
  EXPECT_EQ(w.prompts.calls[0].kind, "openFiles");
  EXPECT_EQ(w.prompts.calls[0].title, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
  EXPECT_EQ(w.prompts.calls[0].defaultText,
            QStringLiteral("PowerPoint Files (*.p*)|*.p*|All Files (*.*)|*.*|"
                           "OpenDocument Presentations (*.odp *.otp)|*.odp;*.otp|"));

  // Below the system's root ("/", or a drive's "C:/"); several files are
  // normalised, with the system's separators.
  const QString root = QDir::rootPath();
  w.prompts.openFileAnswers.push_back({root + "Decks//one.ppt"});  // one file: exactly as returned
  // With several files the doubled slash in the second path is cleaned up, and the repeated a.ppt
  // is kept as an entry of its own.
  w.prompts.openFileAnswers.push_back({root + "Decks/a.ppt", root + "/Decks/b.ppt", root + "Decks/a.ppt"});
  w.click("PushButton3");
  w.click("PushButton3");
  const QString a = QDir::toNativeSeparators(root + "Decks/a.ppt");
  EXPECT_EQ(w.list().texts(),
            QStringList({root + "Decks//one.ppt", a, QDir::toNativeSeparators(root + "Decks/b.ppt"), a}));
  EXPECT_TRUE(w.prompts.messages().isEmpty());
}

TEST(Form1Files, TooManyFilesForTheDialogBufferAddsNothing) {
  Window w;
  w.fill({"kept"});
  // The folder "/f" and three names, each followed by a separator: 3 + 3 * (9998 + 1) = 30000 fits.
  auto selection = [](int nameLength) {
    // Each path is "/f/" plus one letter repeated, which gives three different names of exactly
    // the wanted length.
    QStringList paths;
    for (QChar c : {u'a', u'b', u'c'}) paths << QDir::toNativeSeparators("/f/" + QString(nameLength, c));
    return paths;
  };
  // One character more per name gives 3 + 3 * (9999 + 1) = 30003, which is past the limit.
  w.prompts.openFileAnswers.push_back(selection(9999));
  w.prompts.openFileAnswers.push_back(selection(9998));
  w.click("PushButton3");
  // The selection is refused as a whole; only the entry from before remains.
  EXPECT_EQ(w.list().count(), 1);
  ASSERT_EQ(w.prompts.messages().size(), 1);
  const auto& box = w.prompts.calls.back();
  EXPECT_EQ(box.text,
            QStringLiteral(
                "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."));
  EXPECT_EQ(box.title, w.form->appTitle());
  EXPECT_EQ(box.buttons, Prompts::Buttons::Ok);
  EXPECT_EQ(box.icon, Prompts::Icon::None);
  w.click("PushButton3");
  // The selection that just fits adds its three files to the one kept: 1 + 3 = 4.
  EXPECT_EQ(w.list().count(), 4);
}

TEST(Form1Files, RemovingAndClearingAreRefusedWhileBusy) {
  Window w;
  w.fill({"A", "B", "A"});
  w.select(1);
  // Only Delete removes an entry; Backspace does nothing even with a row selected.
  QTest::keyClick(w.view(), Qt::Key_Backspace);
  EXPECT_EQ(w.list().count(), 3);
  // Pointer 11 marks the window as busy. While it is set, the Delete key, a double click and the
  // clear button must all leave the list as it is, because a running job may be using it.
  w.form->setMousePointer(11);
  QTest::keyClick(w.view(), Qt::Key_Delete);
  w.mouse(QEvent::MouseButtonDblClick, w.rowCenter(1), 330, Qt::LeftButton, Qt::LeftButton);
  w.click("PushButton4");
  EXPECT_EQ(w.list().count(), 3);
  w.form->setMousePointer(0);

  // Row 1 is still selected from before, so it is B that goes.
  QTest::keyClick(w.view(), Qt::Key_Delete, Qt::ShiftModifier);  // any modifier
  EXPECT_EQ(w.list().texts(), QStringList({"A", "A"}));          // a duplicate stays
  w.select(0);
  w.mouse(QEvent::MouseButtonDblClick, w.rowCenter(0), 330, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(w.list().texts(), QStringList({"A"}));
  // Removes the selection and the current row while an entry is still in the list, so Delete has
  // nothing to act on.
  w.view()->selectionModel()->clear();
  QTest::keyClick(w.view(), Qt::Key_Delete);  // nothing selected
  EXPECT_EQ(w.list().count(), 1);
  w.click("PushButton4");
  EXPECT_EQ(w.list().count(), 0);
  QTest::keyClick(w.view(), Qt::Key_Delete);  // empty list
  w.click("PushButton4");
  // Neither the removals nor the refusals tell the user anything.
  EXPECT_TRUE(w.prompts.calls.empty());
}

TEST(Form1Files, DraggingAnEntryDownAndBackReordersTheList) {
  Window w;
  w.fill({"A", "B", "C"});
  // Each move onto another row exchanges the dragged entry with the one there: A B C becomes B A C
  // over row 1 and B C A over row 2.
  w.press(0);
  w.moveOver(1);
  w.moveOver(2);
  w.release(2);
  EXPECT_EQ(w.list().texts(), QStringList({"B", "C", "A"}));
  // The selection travels with the dragged entry and does not stay on the row where the drag
  // began.
  EXPECT_EQ(w.view()->selectionModel()->selectedRows(), QModelIndexList({w.list().index(2)}));

  // The release has ended the drag, so a later move across the rows must change nothing.
  w.moveOver(1, 330, Qt::NoButton);  // no button held: nothing moves
  EXPECT_EQ(w.list().texts(), QStringList({"B", "C", "A"}));

  w.press(2);
  w.moveOver(1);
  w.moveOver(0);
  w.release(0);
  EXPECT_EQ(w.list().texts(), QStringList({"A", "B", "C"}));
  EXPECT_EQ(w.view()->selectionModel()->selectedRows(), QModelIndexList({w.list().index(0)}));
}

TEST(Form1Files, OnlyExchangesLowOnTheScreenScrollTheList) {
  Window w;
  // Enough entries to overflow the window, so that there is something to scroll.
  for (int i = 0; i < 40; ++i) w.list().append(QStringLiteral("deck %1").arg(i));
  const QRect area = w.viewport()->rect();
  int lastFull = 0;  // the last row shown whole
  while (area.contains(w.view()->visualRect(w.list().index(lastFull + 1)))) ++lastFull;
  const int partial = lastFull + 1;
  // The half-shown row must have its centre inside the viewport, or the mouse events aimed at it
  // would not hit it.
  ASSERT_TRUE(area.contains(w.rowCenter(partial)));
  QScrollBar* bar = w.view()->verticalScrollBar();
  // The limits of 305 and 364 hold at 96 dpi, so the test scales its heights to the screen's real
  // resolution.
  const double dpiScale = w.view()->logicalDpiY() / 96.0;

  // Between screen rows 305 and 364 nothing scrolls, not even to show the selected row whole.
  w.press(lastFull);
  w.moveOver(partial, 364 * dpiScale);
  // The exchange itself did happen: the dragged entry now stands in the half-shown row although
  // the list has not moved.
  EXPECT_EQ(w.list().text(partial), "deck " + QString::number(lastFull));
  EXPECT_EQ(bar->value(), 0);
  // Below 364 the entry after the hit one is scrolled into view.
  w.moveOver(lastFull, 340 * dpiScale);
  // The step before took the entry back up inside the quiet band, so this is again an exchange
  // with the half-shown row, now one screen row below the limit.
  w.moveOver(partial, 365 * dpiScale);
  w.release(partial);
  // Row partial + 1 is the one after the row that was hit; it lay below the visible part before
  // and is now shown whole.
  EXPECT_TRUE(area.contains(w.view()->visualRect(w.list().index(partial + 1))));
  EXPECT_GT(bar->value(), 0);
}

TEST(Form1Files, TheListShowsTheDragPointerOnlyWhenDragIcoIsThere) {
  Window w;
  w.fill({"A", "B"});
  // A pointer that the list does not set by itself, so an untouched pointer can be told from one
  // that was reset.
  w.viewport()->setCursor(Qt::IBeamCursor);
  w.press(0);
  EXPECT_EQ(w.viewport()->cursor().shape(), Qt::IBeamCursor);  // no drag.ico: the pointer stays
  w.release(0);
  // The release sets the arrow whether or not the press changed the pointer, so the earlier shape
  // is not restored.
  EXPECT_EQ(w.viewport()->cursor().shape(), Qt::ArrowCursor);

  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  // Written while the window is already open: the icon is looked up when a drag starts, not just
  // once at startup.
  ASSERT_TRUE(icon.save(w.program.path("drag.ico"), "ICO"));
  w.press(1);
  EXPECT_EQ(w.viewport()->cursor().shape(), Qt::BitmapCursor);
  w.release(1);
  EXPECT_EQ(w.viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST(Form1Files, DroppedFilesAndFoldersAreAddedInDropOrder) {
  Window w;
  FileTree t;
  t.file("A/a.pptx");
  // Like .hidden below, this file is missing from the expected list: the walk of a dropped folder
  // leaves both out, while notes.txt is added although it is no presentation.
  t.file("A/~$a.pptx");
  t.file("A/notes.txt");
  t.file("A/.hidden");
  t.file("A/sub/b.ppt");
  t.file("B/c.ppt");
  t.folder("Empty");
  // Never created. A dropped path that is not a folder is added as it stands, without a check that
  // the file exists.
  const QString missing = t.path("missing.txt");
  std::unique_ptr<QMimeData> data(filesMime({t.path("A"), missing, t.path("B") + "/", t.path("Empty")}));
  EXPECT_TRUE(w.drop(*data));
  // The files of a folder as the walk names them, and a dropped file, with
  // the system's separators.
  const QStringList once{found(t, "A/a.pptx"), found(t, "A/notes.txt"), found(t, "A/sub/b.ppt"),
                         QDir::toNativeSeparators(missing), found(t, "B/c.ppt")};
  EXPECT_EQ(w.list().texts(), once);
  EXPECT_TRUE(w.drop(*data));
  // Dropping the same things again adds them again; duplicates are not filtered.
  EXPECT_EQ(w.list().texts(), once + once);
  // Paths from the command line are added exactly as a drop of them.
  w.form->addDroppedPaths({t.path("A"), missing, t.path("B") + "/", t.path("Empty")});
  EXPECT_EQ(w.list().texts(), once + once + once);
  EXPECT_TRUE(w.prompts.calls.empty());
}

TEST(Form1Files, AnythingButLocalFilesIsRefused) {
  Window w;
  QMimeData text;
  // Plain text that merely looks like a file address is no list of files.
  text.setText(QStringLiteral("file:///etc/hostname"));
  EXPECT_FALSE(w.drop(text));
  QMimeData web;
  web.setUrls({QUrl("https://example.org/deck.pptx")});
  EXPECT_FALSE(w.drop(web));
  QMimeData mixed;
  // One address that is not a local file refuses the whole drag, including the local file beside
  // it.
  mixed.setUrls({QUrl::fromLocalFile("/tmp/a.ppt"), QUrl("https://example.org/deck.pptx")});
  EXPECT_FALSE(w.drop(mixed));
  EXPECT_EQ(w.list().count(), 0);
}

TEST(Form1Files, AddAllFilesInFolderWalksTheTreeBreadthFirst) {
  Window w;
  FileTree t;
  // False when the locked folder can be read all the same; its file then belongs in the expected
  // list.
  const bool lockEnforced = buildScanTree(t);
  w.prompts.inputs.push_back("ppt");
  w.prompts.folderAnswers.push_back(t.root());
  QList<int> pointers;
  // Samples the pointer at every yield of the scan, which shows the state in the middle of the
  // work and not just after it.
  setYieldHandler([&] { pointers << w.form->mousePointer(); });
  w.click("PushButton6");
  setYieldHandler({});

  // The extension "ppt" also brings in b.pptx, by the same rule as the pattern *.ppt, but not
  // notes.txt.
  QStringList expected{found(t, ".readonly.ppt"), found(t, "a.ppt"), found(t, "b.pptx")};
  if (!lockEnforced) expected << found(t, "locked/d.ppt");
  // Breadth first: the file in the second folder of the top level comes before the one in
  // sub/deeper.
  expected << found(t, "sub/e.ppt") << found(t, QStringLiteral("x \u2013 y/c.ppt"))
           << found(t, "sub/deeper/f.ppt");
  EXPECT_EQ(w.list().texts(), expected);

  ASSERT_EQ(w.prompts.calls.size(), 2u);
  EXPECT_EQ(w.prompts.calls[0].kind, "input");
  EXPECT_EQ(w.prompts.calls[0].text,
            QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all "
                           "txt files, doc for all doc files, etc.)"));
  EXPECT_EQ(w.prompts.calls[0].title, w.form->appTitle());
  EXPECT_EQ(w.prompts.calls[0].defaultText, "ppt");
  EXPECT_EQ(w.prompts.calls[1].text, QStringLiteral("Please select folder:"));
  EXPECT_EQ(w.prompts.calls[1].defaultText, QString());
  EXPECT_EQ(w.settings->read("LastFolder"), t.root());
  EXPECT_TRUE(w.settings->contains("Extension"));
  // Without this check an empty list of samples would pass the comparison below.
  ASSERT_FALSE(pointers.isEmpty());
  EXPECT_EQ(pointers, QList<int>(pointers.size(), 11));  // busy for the whole walk
  EXPECT_EQ(w.form->mousePointer(), 0);

  // "*" lists every file; the folder browser opens on the last folder.
  w.list().clear();
  w.prompts.calls.clear();
  w.prompts.inputs.push_back("*");
  w.prompts.folderAnswers.push_back(t.root());
  w.click("PushButton6");
  EXPECT_EQ(w.prompts.calls[1].defaultText, t.root());
  // The folder's own files come first in name order, so notes.txt follows .readonly.ppt, a.ppt and
  // b.pptx at index 3.
  expected.insert(3, found(t, "notes.txt"));
  // A link the system does not follow (a Windows shortcut, where a symbolic
  // link would be) is a file like any other.
  if (QFileInfo(t.path("sub/loop")).isFile())
    expected.insert(expected.indexOf(found(t, "sub/e.ppt")) + 1, found(t, "sub/loop"));
  EXPECT_EQ(w.list().texts(), expected);
  EXPECT_EQ(w.settings->read("Extension"), "*");
}

TEST(Form1Files, CancellingTheFolderScanKeepsWhatWasConfirmed) {
  Window w;
  w.click("PushButton6");  // extension prompt cancelled
  EXPECT_EQ(w.prompts.calls.size(), 1u);
  // Nothing is stored until the prompt for the extension has been confirmed.
  EXPECT_FALSE(w.settings->contains("Extension"));

  w.prompts.inputs.push_back("pptx");
  w.click("PushButton6");  // folder browser cancelled
  // The extension is stored as soon as it is confirmed, so it survives the cancelled folder
  // choice.
  EXPECT_EQ(w.settings->read("Extension"), "pptx");
  EXPECT_FALSE(w.settings->contains("LastFolder"));
  // Cancelling must not leave the window busy, as that would block removing and clearing.
  EXPECT_EQ(w.form->mousePointer(), 0);
  EXPECT_EQ(w.list().count(), 0);
  EXPECT_TRUE(w.prompts.messages().isEmpty());
}

TEST(Form1Files, SampleFilesAreAddedOnceWithTheDemonstrationTerm) {
  Window w;
  // Created out of name order, so the sorted result cannot come from the order of creation.
  for (const char* name : {"Samples/Quarterly review.pptx", "Samples/Onboarding.pptx", "Samples/Safety.pptx"})
    w.program.file(name);
  // The button works from the stored record, so the record must be made before the click.
  RecordSampleFiles(*w.settings, w.program.root());
  const QString folder = QDir::toNativeSeparators(w.program.root() + "/Samples/");
  const QStringList samples{folder + "Onboarding.pptx", folder + "Quarterly review.pptx",
                            folder + "Safety.pptx"};
  // Differs in letter case only: the same file where names ignore case (Windows), another elsewhere.
  w.list().append((folder + "safety.pptx").toUpper());
  // Where names ignore case, the upper-case entry already counts as Safety.pptx, and only the
  // first two samples are added.
  const QStringList added = fileNameCase() == Qt::CaseSensitive ? samples : samples.mid(0, 2);

  w.click("PushButton9");
  // Skips the entry that the test put in itself.
  EXPECT_EQ(w.list().texts().mid(1), added);
  EXPECT_EQ(w.form->findChild<QLineEdit*>("Text1")->text(), QStringLiteral("Training path"));
  ASSERT_EQ(w.prompts.calls.size(), 1u);
  EXPECT_EQ(w.prompts.calls[0].buttons, Prompts::Buttons::YesNo);
  EXPECT_EQ(w.prompts.calls[0].title, w.form->appTitle());
  EXPECT_EQ(
      w.prompts.calls[0].text,
      QStringLiteral("Would you like this software to open the folder where these sample files are stored "
                     "(so that you can view them before working with them)?"));
  // No answer was queued, yet the folder is opened: the scripted prompt stands for Yes here.
  EXPECT_EQ(w.opened, QList<QUrl>({QUrl::fromLocalFile(folder)}));

  w.prompts.answers.push_back(Prompts::Answer::No);
  w.click("PushButton9");
  // The samples are already listed, so the second click adds none, and the answer No opens no
  // further folder.
  EXPECT_EQ(w.list().count(), 1 + added.size());
  EXPECT_EQ(w.opened.size(), 1);
  EXPECT_EQ(w.prompts.calls.size(), 2u);

  // The record still names this file, but a sample that no longer exists is skipped when the list
  // is filled.
  QFile::remove(samples[1]);
  w.list().clear();
  w.click("PushButton9");
  EXPECT_EQ(w.list().texts(), QStringList({samples[0], samples[2]}));
}

TEST(Form1Files, WithoutASampleRecordTheButtonStillAsksAndSetsTheTerm) {
  Window w;
  w.click("PushButton9");
  EXPECT_EQ(w.list().count(), 0);
  // The single message is the question about opening the folder; a missing record is not reported
  // as an error.
  EXPECT_EQ(w.prompts.messages().size(), 1);
  EXPECT_TRUE(w.prompts.errorReports().isEmpty());
  EXPECT_EQ(w.form->findChild<QLineEdit*>("Text1")->text(), QStringLiteral("Training path"));
}
