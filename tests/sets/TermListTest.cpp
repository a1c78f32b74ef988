/*
 * Clicks the buttons that add, remove, clear and load entries of a combo box, and checks both what
 * the box shows and the text stored under the FindSets key. The fixture loads a window over
 * optional stored text, and the prompts answer from queues, so a test fills a queue before the
 * click that uses it. Several tests put a marker text under the key first, which shows whether a
 * click wrote the list at all. The last checks of a load look at the mouse pointer, which has to
 * be back to its default however the load ended.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "base/MousePointer.h"
#include "sets/FindSets.h"
#include "support/Form1Harness.h"

namespace {

QStringList entriesOf(QComboBox& list) {
  QStringList entries;
  for (int i = 0; i < list.count(); ++i) entries << list.itemText(i);
  return entries;
}

// A short write counts as failure too. The file closes when the function returns, so the bytes are
// on disk before a test hands the path on.
bool writeText(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

struct TermList : ::testing::Test {
  Form1Harness h;
  QComboBox* list = nullptr;
  // A null text leaves the key absent, while an empty one would be written. The text has to be
  // there before the load that fills the list. Calls made while loading are dropped, so calls[0]
  // is the first prompt of the test itself.
  void start(const QString& stored = QString()) {
    if (!stored.isNull()) h.settings->write("FindSets", stored);
    ASSERT_TRUE(h.load());
    list = h.ui().Combo1;
    h.prompts.calls.clear();
  }
  // A restart over the same settings: what the list holds next time.
  QStringList afterRestart() {
    Form1Harness next;
    // The new harness has settings of its own, so the stored text is carried over, and before the
    // load that reads it.
    next.settings->write("FindSets", h.stored("FindSets"));
    EXPECT_TRUE(next.load());
    return entriesOf(*next.ui().Combo1);
  }
  QString listFile(const QString& name, const QByteArray& text) {
    const QString path = QDir(h.programFolder.path()).filePath(name);
    EXPECT_TRUE(writeText(path, text));
    return path;
  }
};

}  // namespace

TEST_F(TermList, AddAsksForAnEntryAndStoresTheList) {
  start("::alpha");
  h.prompts.inputs = {"x::y"};
  QTest::mouseClick(h.ui().PushButton12, Qt::LeftButton);
  ASSERT_EQ(h.prompts.calls.size(), 1u);
  EXPECT_EQ(h.prompts.calls[0].kind, "input");
  EXPECT_EQ(h.prompts.calls[0].text, "Enter set:");
  EXPECT_EQ(h.prompts.calls[0].title, "Deckscour");
  EXPECT_EQ(h.prompts.calls[0].defaultText, "search for this");
  EXPECT_EQ(entriesOf(*list), QStringList({"alpha", "x::y"}));
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_EQ(h.stored("FindSets"), "::alpha::x::y");
  // The separator inside the entry splits it on reading: two entries are stored as ::alpha::x::y
  // and three come back.
  EXPECT_EQ(afterRestart(), QStringList({"alpha", "x", "y"}));

  // Spaces only are an entry; a cancelled box adds nothing and writes the list again.
  h.prompts.inputs = {"   "};
  h.window->PushButton12_Click();
  EXPECT_EQ(h.stored("FindSets"), "::alpha::x::y::   ");
  // Without this marker the stored text would look the same whether or not the cancelled box wrote
  // the list.
  h.settings->write("FindSets", "overwritten");
  // The one queued input went to the click before, so this box counts as cancelled.
  h.window->PushButton12_Click();
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(h.stored("FindSets"), "::alpha::x::y::   ");
  EXPECT_TRUE(h.prompts.errorReports().isEmpty());
}

TEST_F(TermList, AddCancelledOnAnEmptyListWritesNothing) {
  start();
  h.window->PushButton12_Click();
  EXPECT_EQ(list->count(), 0);
  EXPECT_FALSE(h.settings->contains("FindSets"));
}

TEST_F(TermList, RemoveTakesTheSelectedEntryOnly) {
  start("::alpha::beta::gamma");
  // The marker shows that even a click that removes nothing writes the list back over the key.
  h.settings->write("FindSets", "changed elsewhere");
  h.window->PushButton14_Click();  // nothing selected: nothing removed, the list written unchanged
  EXPECT_EQ(entriesOf(*list), QStringList({"alpha", "beta", "gamma"}));
  EXPECT_EQ(h.stored("FindSets"), "::alpha::beta::gamma");
  list->setCurrentIndex(1);
  QTest::mouseClick(h.ui().PushButton14, Qt::LeftButton);
  EXPECT_EQ(entriesOf(*list), QStringList({"alpha", "gamma"}));
  // The selection goes with the entry, so another click would not take gamma, which moved up into
  // its place.
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_EQ(h.stored("FindSets"), "::alpha::gamma");
  EXPECT_TRUE(h.prompts.calls.empty());
}

TEST_F(TermList, RemovingTheOnlyEntryStoresTheEmptyText) {
  start("::only");
  list->setCurrentIndex(0);
  h.window->PushButton14_Click();
  EXPECT_EQ(list->count(), 0);
  // Were the key left alone when the list becomes empty, it would still hold ::only and the entry
  // would return at the next start.
  EXPECT_EQ(h.stored("FindSets"), "");
  EXPECT_TRUE(afterRestart().isEmpty());
}

TEST_F(TermList, ClearAsksFirst) {
  start("::alpha::beta");
  h.prompts.answers = {Prompts::Answer::No};
  QTest::mouseClick(h.ui().PushButton15, Qt::LeftButton);
  ASSERT_EQ(h.prompts.calls.size(), 1u);
  EXPECT_EQ(h.prompts.calls[0].text, "Are you sure you want to clear this list??");
  EXPECT_EQ(h.prompts.calls[0].title, "Deckscour");
  EXPECT_EQ(h.prompts.calls[0].buttons, Prompts::Buttons::YesNo);
  EXPECT_EQ(h.prompts.calls[0].icon, Prompts::Icon::None);
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(h.stored("FindSets"), "::alpha::beta");

  h.prompts.answers = {Prompts::Answer::Yes};
  h.window->PushButton15_Click();
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(h.stored("FindSets"), "");  // the key stays, empty
}

TEST_F(TermList, LoadAddsTheLinesThatAreNotBlank) {
  start("::first");
  // The empty line and the line of three blanks are dropped, but pear keeps the two blanks on
  // either side: lines are tested for being blank, not trimmed.
  const QString path = listFile("terms.txt", "apple\r\n\r\n   \r\n  pear  \r\n");
  h.prompts.openFileAnswers = {{path}};
  QTest::mouseClick(h.ui().PushButton16, Qt::LeftButton);
  ASSERT_GE(h.prompts.calls.size(), 1u);
  EXPECT_EQ(h.prompts.calls[0].kind, "openFiles");
  EXPECT_EQ(h.prompts.calls[0].title, "Load List(s) - Hold Ctrl to select multiple list files");
  EXPECT_EQ(h.prompts.calls[0].defaultText, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
  EXPECT_EQ(h.prompts.calls.size(), 1u);
  EXPECT_EQ(entriesOf(*list), QStringList({"first", "apple", "  pear  "}));
  EXPECT_EQ(h.stored("FindSets"), "::first::apple::  pear  ");
  EXPECT_EQ(h.window->mousePointer(), MousePointer::Default);
}

TEST_F(TermList, LoadCancelledChangesNothing) {
  start("::first");
  // Unlike a cancelled add, a cancelled load does not write the list, so the marker stays.
  h.settings->write("FindSets", "untouched");
  h.window->PushButton16_Click();
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(h.stored("FindSets"), "untouched");
  EXPECT_EQ(h.window->mousePointer(), MousePointer::Default);
}

TEST_F(TermList, LoadOfSeveralFilesGoesOnPastAMissingOne) {
  start();
  const QString a = listFile("a.txt", "one\ntwo\n");
  // No line end after the last line, which still counts as an entry.
  listFile("b.txt", "three");
  // The dialog hands back a path with a doubled separator, as a root folder joined to a name gives.
  const QString doubled = QDir(h.programFolder.path()).path() + "//b.txt";
  h.prompts.openFileAnswers = {{a, QDir(h.programFolder.path()).filePath("gone.txt"), doubled}};
  h.window->PushButton16_Click();
  // The missing file gives a plain message, not an error report, and the entry from the file after
  // it shows that the load went on.
  EXPECT_EQ(h.prompts.messages(), QStringList{"File not found"});
  EXPECT_TRUE(h.prompts.errorReports().isEmpty());
  EXPECT_EQ(entriesOf(*list), QStringList({"one", "two", "three"}));
  EXPECT_EQ(h.stored("FindSets"), "::one::two::three");
}

TEST_F(TermList, LoadShowsTheBusyPointerAndTheHoverKeepsIt) {
  // Prompts that look at the window while the "File not found" box is up.
  struct Watching : FakePrompts {
    Form1* window = nullptr;
    std::vector<int> pointers;
    // Runs while the load is still under way. The event is delivered before sendEvent returns, so
    // the pointer noted is the one left after the hover was handled.
    Answer message(const QString& text, const QString& title, Buttons buttons, Icon icon) override {
      QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(window->ui().PushButton12, &move);
      pointers.push_back(window->mousePointer());
      return FakePrompts::message(text, title, buttons, icon);
    }
  } prompts;
  // Built by hand because the window needs the watching prompts. What it works with is declared
  // before it and so outlives it.
  TempSettings settings;
  FakeHostFactory hosts;
  QTemporaryDir folder;
  Form1 window(Form1Services{prompts, *settings, hosts, folder.path(), [] { return 1; },
                             [](const QUrl&) { return true; }});
  // The prompts have to exist before the window, so they learn of it only here, ahead of the first
  // message.
  prompts.window = &window;
  ASSERT_TRUE(window.Form_Load());
  prompts.openFileAnswers = {{folder.filePath("missing.txt")}};
  window.PushButton16_Click();
  EXPECT_EQ(prompts.pointers, std::vector<int>{MousePointer::Hourglass});
  EXPECT_EQ(window.mousePointer(), MousePointer::Default);
  EXPECT_FALSE(settings->contains("FindSets"));  // the list stayed empty
}

TEST_F(TermList, TheListHoldsAtMostItsCapacity) {
  start();
  QByteArray lines;
  // The bound is inclusive, which makes one line more than the list can hold: with a capacity of 3
  // the lines would be 0, 1, 2 and 3.
  for (int i = 0; i <= FindSets::maxEntries; ++i) lines += QByteArray::number(i) + '\n';
  h.prompts.openFileAnswers = {{listFile("long.txt", lines)}};
  h.window->PushButton16_Click();
  const QStringList reports = h.prompts.errorReports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].startsWith("Overflow\r\nin Deckscour2021/08/31.Form1.PushButton16_Click at line "));
  // The entries that fitted before the overflow stay in the list and are stored; only the surplus
  // line is lost.
  EXPECT_EQ(list->count(), FindSets::maxEntries);
  EXPECT_EQ(FindSets::decode(h.stored("FindSets")).size(), FindSets::maxEntries);
  EXPECT_EQ(h.window->mousePointer(), MousePointer::Default);
}
