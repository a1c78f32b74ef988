/*
 * Drives the real Form1 window with simulated mouse and keyboard input and checks what reaches the
 * results list, the clipboard, a saved file, the host and the prompts. Most tests share a fixture
 * that runs one search over two scripted decks, then clears the recorded prompts and host log, so
 * each test sees only the effects of its own actions. The last test uses the built-in host and a
 * real file instead, to follow a hit from the search into the slide viewer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include "app/Form1.h"
#include "host/BuiltInHost.h"
#include "results/ResultsModel.h"
#include "results/gui/PathCellDelegate.h"
#include "results/gui/SlideCanvas.h"
#include "results/gui/SlideViewer.h"
#include "support/FakeHost.h"
#include "support/FakePrompts.h"
#include "support/TempSettings.h"
#include "writer/PresentationWriter.h"

namespace {
// The window after a search of two decks for "path": three rows.
struct SearchedWindow : ::testing::Test {
  // The form is built from the three members before it, so it must stay declared after them: they
  // then exist when it is constructed and are destroyed after it.
  FakePrompts prompts;
  TempSettings settings;
  FakeHostFactory hosts;
  Form1 form{Form1Services{prompts, *settings, hosts, QString(), [] { return 1; },
                           [](const QUrl&) { return true; }}};

  void SetUp() override {
    // The first deck gives all three rows: one for slide 1, none for the empty slide 2, and two
    // for slide 3, whose text holds the term twice. The second deck has no match and so adds no
    // row.
    hosts.script->decks["/decks/Intro.pptx"] =
        deckOf({{QStringLiteral("Training path")}, {}, {QStringLiteral("A path\rand another path")}});
    hosts.script->decks["/decks/More decks/Review.pptx"] = deckOf({{QStringLiteral("no hit")}});
    form.presentationList().append("/decks/Intro.pptx");
    form.presentationList().append("/decks/More decks/Review.pptx");
    control<QLineEdit>("Text1")->setText("path");
    form.resize(1064, 415);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(control<QPushButton>("PushButton7"), Qt::LeftButton);
    form.resultsModel().flush();  // rows reach the view in timed batches
    ASSERT_EQ(list()->model()->rowCount(), 3);
    // The search itself has filled both records. Without this, the tests that compare the whole
    // log or expect no prompts would see its entries too.
    prompts.calls.clear();
    hosts.script->log.clear();
  }

  // A control of the window by its designed name.
  template <typename T>
  T* control(const char* name) {
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QTreeView* list() { return control<QTreeView>("ListView2"); }
  // Column 1 by default, because column 0 holds the check box and a click there could tick the row
  // instead of just selecting it. The point is in viewport coordinates, so clicks go to the
  // viewport and not to the list.
  QPoint rowPoint(int row, int column = 1) {
    return list()->visualRect(list()->model()->index(row, column)).center();
  }
  void clickRow(int row) { QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowPoint(row)); }
  void tickRow(int row) {
    // Where the view draws the row's check box.
    const QModelIndex index = list()->model()->index(row, 0);
    // The style works out the box's place from the option, so the option needs the row's rectangle
    // and the check indicator flag; without the flag the style has no box to place.
    QStyleOptionViewItem option;
    option.initFrom(list());
    option.rect = list()->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, box.center());
  }
};
}  // namespace

TEST_F(SearchedWindow, ResultsListHasItsColumnsAndShowsEachRowOnOneLine) {
  // 3000, 1000 and 3000 twips: 200, 67 and 200 pixels at 96 dpi.
  const int twips[] = {3000, 1000, 3000};
  // Scaled by the screen's own resolution, so the check holds on other displays: at 144 dpi the
  // same widths come to 300, 100 and 300 pixels.
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(list()->columnWidth(c), qRound(twips[c] / 15.0 * list()->logicalDpiX() / 96.0)) << c;
  EXPECT_EQ(list()->model()->headerData(2, Qt::Horizontal).toString(), "Found Text");
  // The view shows a paragraph mark in place of the carriage return to keep the row on one line,
  // while the model keeps the text as found. Saving and copying give the carriage return, not the
  // mark.
  EXPECT_EQ(list()->model()->index(1, 2).data().toString(), QStringLiteral("A path\u00B6and another path"));
  EXPECT_EQ(form.resultsModel().cell(1, 2), "A path\rand another path");
  EXPECT_EQ(list()->toolTip(), "Move | line to right and out of window to reveal full names.");
}

TEST_F(SearchedWindow, SaveWritesTheRowsByteForByte) {
  QTemporaryDir dir;
  const QString file = dir.filePath("hits.txt");
  // Queued before the click, since the button asks for the file name while the click is being
  // handled.
  prompts.saveFileAnswers = {file};
  QTest::mouseClick(control<QPushButton>("PushButton5"), Qt::LeftButton);
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Each line, the heading included, ends with a tab before its line break; the copied rows in the
  // next test have no such tab and no heading. Slide 3 appears twice because it has two hits.
  EXPECT_EQ(saved.readAll(),
            "File\tSlide #\tFound Text\t\r\n"
            "/decks/Intro.pptx\t1\tTraining path\t\r\n"
            "/decks/Intro.pptx\t3\tA path\rand another path\t\r\n"
            "/decks/Intro.pptx\t3\tA path\rand another path\t\r\n");
  EXPECT_EQ(form.mousePointer(), 0);
  EXPECT_TRUE(prompts.errorReports().isEmpty());
}

TEST_F(SearchedWindow, CopyPutsTheTwoTickedRowsOnTheClipboard) {
  // A known text beforehand, so that a copy that did nothing could not pass on what an earlier
  // test left there.
  QGuiApplication::clipboard()->setText("before");
  tickRow(0);
  tickRow(2);
  // Rows 1 and 2 hold the same text, so the copied text could not tell which of them was ticked.
  // The model is asked first.
  ASSERT_TRUE(form.resultsModel().isChecked(0));
  ASSERT_FALSE(form.resultsModel().isChecked(1));
  ASSERT_TRUE(form.resultsModel().isChecked(2));
  QTest::mouseClick(control<QPushButton>("PushButton10"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "/decks/Intro.pptx\t1\tTraining path\r\n/decks/Intro.pptx\t3\tA path\rand another path\r\n");
  ASSERT_EQ(prompts.messages().size(), 1);
  EXPECT_TRUE(prompts.messages()[0].startsWith("Results have been copied to the clipboard."));

  QTest::mouseClick(control<QPushButton>("PushButton8"), Qt::LeftButton);
  // Both are checked because the view gets its rows from the model in batches and could lag behind
  // it.
  EXPECT_EQ(form.resultsModel().count(), 0);
  EXPECT_EQ(list()->model()->rowCount(), 0);
}

TEST_F(SearchedWindow, OpenSelectedGoesToTheRowsSlide) {
  // Nothing is selected yet. Each of the three statements fails and reports on its own, and the
  // next one still runs, hence three reports for one click.
  QTest::mouseClick(control<QPushButton>("PushButton2"), Qt::LeftButton);
  EXPECT_EQ(prompts.errorReports().size(), 3) << "no row selected: 106, 108 and 110";

  prompts.calls.clear();
  hosts.script->log.clear();
  clickRow(2);
  ASSERT_EQ(form.resultsModel().selectedRow(), 2);
  QTest::mouseClick(control<QPushButton>("PushButton2"), Qt::LeftButton);
  // The whole log is compared, so an extra call, such as one that quits the host, would fail the
  // test. Row 2 is the second hit on slide 3, hence selectSlide:3.
  EXPECT_EQ(hosts.script->log,
            QStringList({"create", "attach", "setVisible:true", "open:/decks/Intro.pptx", "selectSlide:3"}));
  EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(SearchedWindow, EnterOrADoubleClickOnARowOpensThatRow) {
  const QStringList opensRow3 = {"create", "attach", "setVisible:true", "open:/decks/Intro.pptx",
                                 "selectSlide:3"};
  // Starts one row above the target, so the test also proves that Enter follows the row reached by
  // keyboard and not the one last clicked.
  clickRow(1);
  list()->setFocus();
  QTest::keyClick(list(), Qt::Key_Down);  // the current row is now the third
  QTest::keyClick(list(), Qt::Key_Return);
  EXPECT_EQ(hosts.script->log, opensRow3);
  EXPECT_EQ(form.resultsModel().selectedRow(), 2);

  hosts.script->log.clear();
  QTest::keyClick(list(), Qt::Key_Enter);  // the keypad's
  EXPECT_EQ(hosts.script->log, opensRow3);

  hosts.script->log.clear();
  // Through the window, as the desktop delivers it: press, release, press (a double-click), release.
  QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, list()->viewport()->mapTo(&form, rowPoint(0)));
  // One sequence only: the two presses of the double-click must open the row once. Row 0 is the
  // hit on slide 1.
  EXPECT_EQ(hosts.script->log,
            QStringList({"create", "attach", "setVisible:true", "open:/decks/Intro.pptx", "selectSlide:1"}));
  EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(SearchedWindow, TheFileColumnKeepsTheFileNameInViewAndTheWholePathInItsTooltip) {
  // The using declaration makes the delegate's protected method public, so the test can read the
  // style option it fills in without painting anything.
  struct Probe : PathCellDelegate {
    using PathCellDelegate::initStyleOption;
  } probe;
  QStyleOptionViewItem option;
  probe.initStyleOption(&option, list()->model()->index(0, 0));
  EXPECT_EQ(option.textElideMode, Qt::ElideMiddle);
  EXPECT_NE(dynamic_cast<PathCellDelegate*>(list()->itemDelegateForColumn(0)), nullptr);
  EXPECT_EQ(list()->itemDelegateForColumn(2), nullptr) << "the found text is cut at its end as before";
  EXPECT_EQ(list()->model()->index(0, 0).data(Qt::ToolTipRole).toString(), "/decks/Intro.pptx");
  EXPECT_EQ(list()->toolTip(), "Move | line to right and out of window to reveal full names.");
}

// Runs the whole path with nothing scripted but the prompts: a written file is searched, its row
// is opened, and the viewer's scene is read back.
TEST(Form1OpenAtSlide, ShowsTheRowsSlideInTheViewerWithTheTermHighlighted) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Course.pptx");
  PresentationWriter::Description description;
  description.slides = {
      {{PresentationWriter::Item::placeholderShape(PresentationWriter::PlaceholderType::CenteredTitle,
                                                   "Course")},
       {}},
      {{PresentationWriter::Item::placeholderShape(PresentationWriter::PlaceholderType::Title, "Plan"),
        PresentationWriter::Item::placeholderShape(PresentationWriter::PlaceholderType::Body,
                                                   "Week one\rThe Training Path starts")},
       {}}};
  PresentationWriter::save(description, path);

  FakePrompts prompts;
  TempSettings settings;
  BuiltInHostFactory hosts;
  // The last callback hands the form's viewer to the host factory, which is how opening a row ends
  // up in that viewer.
  Form1 form{Form1Services{prompts, *settings, hosts, QString(), [] { return 1; },
                           [](const QUrl&) { return true; },
                           [&hosts](SlideShower* viewer) { hosts.setShower(viewer); }}};
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.presentationList().append(path);
  // Lower case on purpose: the file has "Training Path", so the default search has to ignore case.
  // The row then shows the shape's whole text, both paragraphs, and not just the matching one.
  form.findChild<QLineEdit*>("Text1")->setText("training path");
  auto* start = form.findChild<QPushButton*>("PushButton7");
  QTest::mouseClick(start, Qt::LeftButton);
  form.resultsModel().flush();
  ASSERT_EQ(form.resultsModel().count(), 1);
  EXPECT_EQ(form.resultsModel().cell(0, 2), "Week one\rThe Training Path starts");

  auto* list = form.findChild<QTreeView*>("ListView2");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(0, 1)).center());
  QTest::mouseClick(form.findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
  SlideViewer& viewer = form.slideViewer();
  ASSERT_TRUE(viewer.isShowing());
  EXPECT_EQ(viewer.windowTitle(), "Course.pptx - Slide 2");
  const SlideScene& scene = viewer.findChild<SlideCanvas*>()->scene();
  const auto texts = scene.texts();
  // Slide 2 has two texts, the title and then the body. The term occurs once, in the body, so
  // texts[1] carries the single mark and is the hit.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].marks, 1);
  EXPECT_TRUE(texts[1].hit);
  EXPECT_FALSE(scene.hitRect().isEmpty());
  EXPECT_TRUE(prompts.errorReports().isEmpty());

  // A new search while the viewer is open asks first; No keeps everything.
  prompts.calls.clear();
  prompts.answers = {Prompts::Answer::No};
  QTest::mouseClick(start, Qt::LeftButton);
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].buttons, Prompts::Buttons::YesNo);
  EXPECT_EQ(form.resultsModel().count(), 1);
  EXPECT_TRUE(viewer.isShowing());
  // Yes closes the viewer and searches again. The count is 1 and not 2 because the old row is
  // dropped before the same hit is found anew.
  prompts.answers = {Prompts::Answer::Yes};
  QTest::mouseClick(start, Qt::LeftButton);
  EXPECT_FALSE(viewer.isShowing());
  EXPECT_EQ(form.resultsModel().count(), 1);
  EXPECT_EQ(prompts.messages().last(), "Done.");
}
