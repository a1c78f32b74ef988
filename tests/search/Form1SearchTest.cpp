/*
 * Drives the program's window through its own controls, with scripted prompts and either a fake
 * host or the built-in one. A run takes place inside the click or key press that starts it, so a
 * test can check rows, messages and controls as soon as that call returns. To look at or disturb a
 * run midway, a test installs a YieldHook, which the run calls once per file before searching it.
 * Rows are checked through the view or the results model, and messages through the recorded
 * prompts.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include "app/Form1.h"
#include "base/Yield.h"
#include "host/BuiltInHost.h"
#include "results/ResultsModel.h"
#include "results/ShownHit.h"
#include "results/gui/SlideViewer.h"
#include "support/FakeHost.h"
#include "support/FakePrompts.h"
#include "support/TempSettings.h"
#include "writer/PresentationWriter.h"

namespace {
// The window with scripted prompts and host, and the presentation list filled directly.
// The built-in host shows slides in the window's viewer, as the program's own start-up has it.
void showSlidesIn(BuiltInHostFactory& hosts, SlideShower* viewer) {
  hosts.setShower(viewer);
}
// Chosen for the fake factory, which has no viewer to set. A BuiltInHostFactory matches the
// overload above more closely, so one Window template serves both.
void showSlidesIn(HostFactory&, SlideShower*) {}

// The members are built in the order they stand here and destroyed in reverse. The form holds on
// to the prompts, settings and hosts, so it must stay last.
template <typename Hosts>
struct Window {
  FakePrompts prompts;
  TempSettings settings;
  Hosts hosts;
  // The last callback captures this and uses hosts, which already exists when the form is
  // constructed.
  Form1 form{Form1Services{prompts, *settings, hosts, QString(), [] { return 1; },
                           [](const QUrl&) { return true; },
                           [this](SlideShower* viewer) { showSlidesIn(hosts, viewer); }}};

  // A control of the window by its designed name.
  template <typename T>
  T* control(const char* name) {
    // The lookup needs both the object name and the widget class to fit, so a control that was
    // renamed or changed to another class is reported here by name.
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Fills the list without a file dialog. With the fake host the paths need not exist on disk;
  // they only have to be keys of its script.
  void addFiles(const QStringList& paths) {
    for (const QString& path : paths) form.presentationList().append(path);
  }
  // The same button starts and stops: clicked during a run, it asks that run to stop.
  void clickStart() { QTest::mouseClick(control<QPushButton>("PushButton7"), Qt::LeftButton); }
  // Switches the search from the text box to the term list. The terms are appended, so a second
  // call on the same window would add to the first list.
  void useTermList(const QStringList& terms) {
    control<QRadioButton>("Option3")->setChecked(false);
    control<QRadioButton>("Option4")->setChecked(true);
    control<QComboBox>("Combo1")->addItems(terms);
  }
  // "file|slide|text" of every row the view shows.
  QStringList shownRows() {
    form.resultsModel().flush();  // rows reach the view in timed batches
    // Taken from the view's own model, not from the form's results, so that the text and order are
    // those on screen.
    QAbstractItemModel* model = control<QTreeView>("ListView2")->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
      rows << model->index(r, 0).data().toString() + "|" + model->index(r, 1).data().toString() + "|" +
                  model->index(r, 2).data().toString();
    return rows;
  }
};

// Calls the given function at each yield of a run, with a number that starts at 1. The handler is
// shared by the whole program and points back to this object, so the object must stay where it was
// built, and only one can be active at a time.
struct YieldHook {
  explicit YieldHook(std::function<void(int)> at) {
    setYieldHandler([this, at] {
      ++count;
      at(count);
      // Delivers what is waiting in the event queue, such as repaints, after the test's function
      // has acted.
      QCoreApplication::processEvents();
    });
  }
  // Without this reset a later run would call a handler whose object is gone.
  ~YieldHook() { setYieldHandler({}); }
  int count = 0;
};

using FakeWindow = Window<FakeHostFactory>;

// Scripts n decks of two slides. Only the first slide contains "path", so a search for it gives
// exactly one row per file, on slide 1.
QStringList deckFiles(FakeHostFactory& hosts, int n) {
  QStringList paths;
  for (int i = 1; i <= n; ++i) {
    const QString path = QStringLiteral("/decks/%1.pptx").arg(i);
    hosts.script->decks[path] =
        deckOf({{QStringLiteral("Training path %1").arg(i)}, {QStringLiteral("Other")}});
    paths << path;
  }
  return paths;
}
}  // namespace

// With "Regular expression" ticked, an invalid pattern (typed, or in the term
// list) is a message box before any file is opened; a valid one searches.
TEST(Form1Search, AnInvalidPatternIsSaidBeforeAnythingIsRead) {
  FakeWindow w;
  w.addFiles(deckFiles(w.hosts, 1));
  QTest::mouseClick(w.control<QCheckBox>("Check4"), Qt::LeftButton);
  w.control<QLineEdit>("Text1")->setText("path (");
  // The fake host logs what is asked of it, so an unchanged log after the click shows that no file
  // was opened.
  const QStringList before = w.hosts.script->log;
  w.clickStart();
  // The pattern has six characters, and the offset 6 is its end, where the closing parenthesis was
  // still expected.
  EXPECT_EQ(w.prompts.messages(),
            QStringList{"invalid regular expression \"path (\": missing closing parenthesis at offset 6"});
  EXPECT_EQ(w.hosts.script->log, before);
  EXPECT_EQ(w.control<QPushButton>("PushButton7")->text(), "Start Searching");

  w.prompts.calls.clear();
  // The text box still holds the bad pattern from before. The single message names "[z-a]", so
  // only the terms of the chosen mode are checked.
  w.useTermList({"path", "[z-a]"});
  w.clickStart();
  ASSERT_EQ(w.prompts.messages().size(), 1);
  // Only the beginning is compared, which leaves the wording of the reason open.
  EXPECT_TRUE(w.prompts.messages()[0].startsWith("invalid regular expression \"[z-a]\": "));
  EXPECT_EQ(w.hosts.script->log, before);
}

// The viewer finds a row's hit again as the row found it, should its text have changed.
TEST(Form1Search, EachRowKeepsTheOptionsItsTermWasMatchedUnder) {
  FakeWindow w;
  w.addFiles(deckFiles(w.hosts, 1));
  QTest::mouseClick(w.control<QCheckBox>("Check2"), Qt::LeftButton);
  QTest::mouseClick(w.control<QCheckBox>("Check4"), Qt::LeftButton);
  // Matches "Training" in the first slide as a whole word, with case ignored, which gives the one
  // row.
  w.control<QLineEdit>("Text1")->setText("train\\w+");
  w.clickStart();
  const ResultsModel& rows = w.form.resultsModel();
  ASSERT_EQ(rows.count(), 1);
  const MatchOptions found{.wholeWords = true, .regex = true};
  EXPECT_EQ(rows.row(0).options, found);
  // The options must also survive the step from the results row to the hit given to the viewer.
  EXPECT_EQ(shownHitOf(rows.row(0)).options, found);
}

TEST(Form1Search, ChecksTheInputWithItsMessages) {
  FakeWindow w;
  w.control<QLineEdit>("Text1")->setText("path");
  w.clickStart();
  EXPECT_EQ(w.prompts.messages(), QStringList({"No files added."}));

  w.prompts.calls.clear();
  w.addFiles(deckFiles(w.hosts, 1));
  // Text made only of blanks counts as no input, although blanks inside a term are kept.
  w.control<QLineEdit>("Text1")->setText("  ");
  w.clickStart();
  EXPECT_EQ(w.prompts.messages(), QStringList({"You forgot to input search text"}));
  EXPECT_EQ(w.control<QPushButton>("PushButton7")->text(), "Start Searching");
  EXPECT_EQ(w.control<QTreeView>("ListView2")->model()->columnCount(), 3);
}

TEST(Form1Search, RunListsRowsShowsProgressAndSaysDone) {
  FakeWindow w;
  w.addFiles(deckFiles(w.hosts, 3));
  w.control<QLineEdit>("Text1")->setText("path");
  QStringList during;
  // Notes the state of the controls at each yield, since all of them are reset by the time the
  // click returns.
  YieldHook hook([&](int) {
    during << QStringLiteral("%1|%2|%3|%4")
                  .arg(w.control<QPushButton>("PushButton7")->text())
                  .arg(w.control<QProgressBar>("ProgressBar1")->value())
                  .arg(w.control<QProgressBar>("ProgressBar1")->text())
                  .arg(w.form.mousePointer());
  });
  w.clickStart();

  // The bar moves to a file's share before that file is searched, and the percentage is cut, not
  // rounded: 1 of 3 is 33, 2 of 3 is 66, 3 of 3 is 100.
  EXPECT_EQ(during,
            QStringList({"Stop Searching|33|Processing: 1.pptx|11", "Stop Searching|66|Processing: 2.pptx|11",
                         "Stop Searching|100|Processing: 3.pptx|11"}));
  EXPECT_EQ(w.shownRows(), QStringList({"/decks/1.pptx|1|Training path 1", "/decks/2.pptx|1|Training path 2",
                                        "/decks/3.pptx|1|Training path 3"}));
  EXPECT_EQ(w.prompts.messages(), QStringList({"Done."}));
  EXPECT_EQ(w.control<QPushButton>("PushButton7")->text(), "Start Searching");
  EXPECT_EQ(w.control<QProgressBar>("ProgressBar1")->value(), 0);
  EXPECT_EQ(w.control<QProgressBar>("ProgressBar1")->text(), "Progress Bar");
  EXPECT_EQ(w.form.mousePointer(), 0);
}

TEST(Form1Search, StopClickedMidwayKeepsTheRowsAndSaysNoDone) {
  FakeWindow w;
  w.addFiles(deckFiles(w.hosts, 5));
  w.control<QLineEdit>("Text1")->setText("path");
  YieldHook hook([&](int n) {
    // The fourth yield comes before the fourth file is searched, so the rows of three files are
    // already there. This click runs nested inside the one that started the run.
    if (n == 4) w.clickStart();  // the button now reads "Stop Searching"
  });
  w.clickStart();

  EXPECT_EQ(w.shownRows().size(), 3);
  // A stopped run shows no message at all, so "Done." tells a completed run from a stopped one.
  EXPECT_TRUE(w.prompts.messages().isEmpty());
  EXPECT_EQ(w.control<QPushButton>("PushButton7")->text(), "Start Searching");
  EXPECT_EQ(w.control<QProgressBar>("ProgressBar1")->text(), "Progress Bar");
  EXPECT_EQ(w.form.mousePointer(), 0);
}

TEST(Form1Search, TermListModeSearchesEveryTermAndMatchCaseIsHonoured) {
  FakeWindow w;
  const QString path = "/decks/a.pptx";
  w.hosts.script->decks[path] = deckOf({{QStringLiteral("beta alpha beta")}, {QStringLiteral("Alpha")}});
  w.addFiles({path});
  w.useTermList({"alpha", "beta"});
  w.control<QRadioButton>("Option1")->setChecked(true);  // match case
  w.clickStart();
  const QString row = path + "|1|beta alpha beta";
  // One row for "alpha" and two for "beta". "Alpha" on the second slide would make a fourth if
  // case were ignored.
  EXPECT_EQ(w.shownRows(), QStringList({row, row, row}));
  EXPECT_EQ(w.prompts.messages(), QStringList({"Done."}));
}

TEST(Form1Search, ProgressTextKeepsAPercentSignInTheFileName) {
  FakeWindow w;
  // QProgressBar replaces %v and %p in its format with the value and the percentage, and this name
  // contains both.
  const QString path = "/decks/100%value 5%p.pptx";
  w.hosts.script->decks[path] = deckOf({{QStringLiteral("x")}});
  w.addFiles({path});
  w.control<QLineEdit>("Text1")->setText("x");
  QString shown;
  YieldHook hook([&](int) { shown = w.control<QProgressBar>("ProgressBar1")->text(); });
  w.clickStart();
  // The shown text may hold U+2060, a word joiner with no width, so it is removed before the
  // comparison.
  EXPECT_EQ(shown.remove(QChar(0x2060)), "Processing: 100%value 5%p.pptx");
}

TEST(Form1Search, AnOpenSlideViewerBringsTheWarningAndTheRunClosesIt) {
  Window<BuiltInHostFactory> w;
  w.addFiles({"/no/such/deck.pptx"});
  w.control<QLineEdit>("Text1")->setText("path");
  // A row from before, to tell a refused run, which leaves the results alone, from an accepted
  // one, which clears them.
  w.form.resultsModel().append("/decks/kept.pptx", 2, "kept");
  Deck deck = deckOf({{QStringLiteral("x")}});
  w.form.slideViewer().show("/decks/kept.pptx", deck, 1);
  ASSERT_TRUE(w.form.slideViewer().isShowing());

  // Refusing the warning must leave everything as it was: button, rows and open viewer.
  w.prompts.answers = {Prompts::Answer::No};
  w.clickStart();
  ASSERT_EQ(w.prompts.calls.size(), 1u);
  EXPECT_TRUE(w.prompts.calls[0].text.startsWith("PowerPoint may be open."));
  EXPECT_EQ(w.control<QPushButton>("PushButton7")->text(), "Start Searching");
  EXPECT_EQ(w.form.resultsModel().count(), 1) << "No leaves the results";
  EXPECT_TRUE(w.form.slideViewer().isShowing());

  w.prompts.calls.clear();
  w.prompts.answers = {Prompts::Answer::Yes};
  w.clickStart();
  EXPECT_FALSE(w.form.slideViewer().isShowing()) << "the search quits the host, which closes the viewer";
  EXPECT_EQ(w.form.resultsModel().count(), 0);
  // A file that cannot be opened is reported, but the run still finishes with its usual message.
  EXPECT_EQ(w.prompts.messages().last(), "Done.");
  EXPECT_FALSE(w.prompts.errorReports().isEmpty()) << "the missing file is reported";
}

namespace {
// What the progress bar showed at its last paint.
struct PaintedBar : QObject {
  explicit PaintedBar(QProgressBar* bar) : bar(bar) { bar->installEventFilter(this); }
  // The filter sees the paint event just before the bar does, so these are the values about to be
  // drawn. Returning false lets the bar paint itself.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) shown = QStringLiteral("%1|%2").arg(bar->value()).arg(bar->text());
    return false;
  }
  QProgressBar* bar;
  QString shown;
};
}  // namespace

TEST(Form1Search, DoneAppearsOverTheResetBarAlreadyPainted) {
  FakeWindow w;
  w.addFiles(deckFiles(w.hosts, 4));
  w.control<QLineEdit>("Text1")->setText("path");
  // A hidden window gets no paint events, so it must be on screen before the bar is watched.
  w.form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.form));
  PaintedBar painted(w.control<QProgressBar>("ProgressBar1"));
  QStringList atMessage;
  // Records what had been painted when the message came up. The bar's value alone would not show
  // whether the user still saw the old state.
  w.prompts.onMessage = [&](const FakePrompts::Call& call) { atMessage << call.text + "|" + painted.shown; };
  // Each file is searched right after the bar is painted, so the reset that
  // follows the last one comes within the paint throttle's interval.
  YieldHook hook([](int) {});
  w.clickStart();
  EXPECT_EQ(atMessage, QStringList({"Done.|0|Progress Bar"}));
}

TEST(Form1Search, AStoppedRunLeavesTheResetBarPainted) {
  FakeWindow w;
  w.addFiles(deckFiles(w.hosts, 5));
  w.control<QLineEdit>("Text1")->setText("path");
  w.form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.form));
  PaintedBar painted(w.control<QProgressBar>("ProgressBar1"));
  // Stops before the third file, while the bar shows a running search.
  YieldHook hook([&](int n) {
    if (n == 3) w.clickStart();
  });
  w.clickStart();
  // The reset must be painted by the time the click returns, as no message box follows whose event
  // loop could do it.
  EXPECT_EQ(painted.shown, "0|Progress Bar");
  EXPECT_TRUE(w.prompts.messages().isEmpty());
}

TEST(Form1Search, EnterInTheSearchBoxStartsARunButNeverStopsOne) {
  FakeWindow w;
  w.addFiles(deckFiles(w.hosts, 3));
  auto* text = w.control<QLineEdit>("Text1");
  text->setText("path");
  // Shows that Enter really was pressed during the run; without it the test would also pass if the
  // hook had never been called.
  int enteredDuringRun = 0;
  YieldHook hook([&](int n) {
    if (n == 1) {
      QTest::keyClick(text, Qt::Key_Return);
      ++enteredDuringRun;
    }
  });
  QTest::keyClick(text, Qt::Key_Return);
  EXPECT_EQ(enteredDuringRun, 1);
  EXPECT_EQ(w.shownRows().size(), 3) << "Enter during the run did not stop it";
  // A single "Done." also shows that Enter during the run did not start a second one.
  EXPECT_EQ(w.prompts.messages(), QStringList({"Done."}));
  EXPECT_EQ(w.control<QPushButton>("PushButton7")->text(), "Start Searching");
}

// As a user would: "Also inside groups, tables and notes" ticked, a word that
// sits only in a table cell, a diagram, a chart and the notes is found there,
// each row right after its shape's own and the notes last, with the inner
// text in "Found Text"; unticked, the rows are those of the top level alone.
TEST(Form1Search, TheInsideBoxAlsoFindsTextInTablesDiagramsChartsAndNotes) {
  using W = PresentationWriter;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("inside.pptx"));
  W::Description d;
  // The four items become shapes 1 to 4 in this order, and the last string is the text of the
  // notes.
  d.slides.push_back({{W::Item::textBox(QStringLiteral("zebra on top")),
                       W::Item::table({{QStringLiteral("a zebra cell"), QStringLiteral("none")}}),
                       W::Item::diagram({QStringLiteral("plain"), QStringLiteral("zebra node")}),
                       W::Item::chartFrame({QStringLiteral("Zebra counts"), {}, {}, {}, {}})},
                      QStringLiteral("say zebra")});
  W::save(d, path);

  Window<BuiltInHostFactory> w;
  w.addFiles({path});
  w.control<QLineEdit>("Text1")->setText("zebra");
  QCheckBox* inside = w.control<QCheckBox>("Check1");
  const QStringList topLevel{path + "|1|zebra on top"};
  w.clickStart();
  EXPECT_EQ(w.shownRows(), topLevel);

  // The same window and file list are searched again, so the only difference between the runs is
  // the ticked box.
  QTest::mouseClick(inside, Qt::LeftButton);
  ASSERT_TRUE(inside->isChecked());
  w.clickStart();
  EXPECT_EQ(w.shownRows(),
            QStringList({path + "|1|zebra on top", path + "|1|a zebra cell", path + "|1|zebra node",
                         path + "|1|Zebra counts", path + "|1|say zebra"}));
  const ResultsModel& rows = w.form.resultsModel();
  ASSERT_EQ(rows.count(), 5);
  // Shape number and place name of each row. A shape's own text has an empty name, "zebra node" is
  // the second text of its diagram, and the notes have shape number 0.
  const std::vector<std::pair<int, QString>> places{
      {1, ""}, {2, "table r1c1"}, {3, "diagram 2"}, {4, "chart"}, {0, "notes"}};
  for (int r = 0; r < rows.count(); ++r) {
    EXPECT_EQ(rows.row(r).place.shape, places[size_t(r)].first) << r;
    EXPECT_EQ(rows.row(r).place.where.name(), places[size_t(r)].second) << r;
  }
  // In "say zebra" three letters and a blank come first, so the hit starts at 5, counted within
  // the notes text alone.
  EXPECT_EQ(rows.row(4).place.start, 5);
  EXPECT_EQ(rows.row(4).place.length, 5);

  QTest::mouseClick(inside, Qt::LeftButton);
  w.clickStart();
  EXPECT_EQ(w.shownRows(), topLevel) << "unticked, only the top level again (from the deep deck read before)";
  EXPECT_EQ(w.prompts.errorReports(), QStringList());
}
