/*
 * Tests the commands behind the results buttons (open, save, copy and clear) as plain functions,
 * without a window. Each gets a ResultsModel and fakes that record the prompts, host calls or
 * clipboard calls, and the tests compare those records. Errors are reported per statement, with a
 * line number that is part of the expected output, so the tests check the number along with the
 * message.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "results/Clipboard.h"
#include "results/ResultsCommands.h"
#include "results/ResultsModel.h"
#include "support/FakeHost.h"
#include "support/FakePrompts.h"

namespace {
// "description@line" for every error report of the procedure.
QStringList reports(const FakePrompts& prompts, const QString& procedure) {
  static const QRegularExpression at(
      QStringLiteral("^(.*)\r\nin Deckscour2021/08/31\\.Form1\\.(\\w+) at line (\\d+)\r"));
  QStringList out;
  for (const QString& r : prompts.errorReports()) {
    // A report that does not fit the pattern gives empty captures, so the procedure check fails
    // and the report is not silently passed over.
    const auto m = at.match(r);
    EXPECT_EQ(m.captured(2), procedure);
    out << m.captured(1) + "@" + m.captured(3);
  }
  return out;
}

// Keeps the order of calls, so a test can see that the clipboard is cleared before the text is
// set, or that it was not touched at all.
struct RecordingClipboard : Clipboard {
  QStringList log;
  bool clear() override {
    log << "clear";
    return true;
  }
  bool setText(const QString& text, int) override {
    log << "set:" + text;
    return true;
  }
};
}  // namespace

TEST(OpenSelectedResult, OpensTheFileAndShowsTheSlideLeavingTheHostRunning) {
  FakeHostFactory hosts;
  FakePrompts prompts;
  ResultsModel results;
  // Twelve slides, so that slide 12 exists. The row before it names another file and slide, which
  // would show up in the log if the wrong row were used.
  hosts.script->decks["/d/a.pptx"] = deckOf(std::vector<std::vector<QString>>(12, {QStringLiteral("x")}));
  results.append("/d/other.pptx", 1, "x");
  results.append("/d/a.pptx", 12, "x");
  results.select(1);
  openSelectedResult(hosts, prompts, results);
  EXPECT_EQ(hosts.script->log,
            QStringList({"create", "attach", "setVisible:true", "open:/d/a.pptx", "selectSlide:12"}));
  EXPECT_TRUE(prompts.calls.empty());
}

TEST(OpenSelectedResult, NoSelectionAndAGoneFileAreReportedStatementByStatement) {
  FakeHostFactory hosts;
  FakePrompts prompts;
  ResultsModel results;
  openSelectedResult(hosts, prompts, results);
  // Without a row all three statements fail: 106 opens the file and 110 goes to the slide, as the
  // second half shows. There the row exists but the file does not, so 108 succeeds and only the
  // other two report.
  const QStringList noRow = reports(prompts, "PushButton2_Click");
  ASSERT_EQ(noRow.size(), 3);
  EXPECT_TRUE(noRow[0].endsWith("@106"));
  EXPECT_TRUE(noRow[1].endsWith("@108"));
  EXPECT_TRUE(noRow[2].endsWith("@110"));

  prompts.calls.clear();
  hosts.script->log.clear();
  results.append("/d/gone.pptx", 3, "x");
  results.select(0);
  openSelectedResult(hosts, prompts, results);
  const QStringList gone = reports(prompts, "PushButton2_Click");
  ASSERT_EQ(gone.size(), 2);
  EXPECT_EQ(gone[0], "File not found@106");
  EXPECT_TRUE(gone[1].endsWith("@110")) << "the handler goes on with the slide";
  // The slide is still asked for after the failed open, and the host is left running.
  EXPECT_EQ(hosts.script->log.last(), "selectSlide:3");
  EXPECT_FALSE(hosts.script->log.contains("quit"));
}

TEST(SaveResults, CancelSavesNothingAndASaveShowsTheBusyPointer) {
  FakePrompts prompts;
  ResultsModel results;
  results.append("/d/a.pptx", 1, "a");
  QStringList pointers;
  auto setPointer = [&](int p) { pointers << QString::number(p); };

  saveResults(prompts, results, setPointer);  // cancelled: no answer queued
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].kind, "saveFile");
  EXPECT_EQ(prompts.calls[0].title, "Save List");
  EXPECT_EQ(prompts.calls[0].defaultText, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
  EXPECT_TRUE(pointers.isEmpty());

  QTemporaryDir dir;
  const QString file = dir.filePath("saved");
  prompts.saveFileAnswers = {file};
  saveResults(prompts, results, setPointer);
  // The busy pointer is set and then put back. The cancelled call above added nothing, so the
  // pointer changes only once a file has been chosen.
  EXPECT_EQ(pointers, QStringList({"11", "0"}));
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "File\tSlide #\tFound Text\t\r\n/d/a.pptx\t1\ta\t\r\n");
}

TEST(SaveResults, AFailedSaveIsReportedAtStatement120AndTheOldFileStays) {
  FakePrompts prompts;
  ResultsModel results;
  QTemporaryDir dir;
  // 254 characters is just within the 255 that common file systems allow for a name, so the old
  // file can be created here although the later save to the same name fails.
  const QString file = dir.filePath(QString(254, QLatin1Char('s')));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old rows");
  }
  QStringList pointers;
  auto setPointer = [&](int p) { pointers << QString::number(p); };

  prompts.saveFileAnswers = {file};
  // The failure comes from reading the first row, before the old file is replaced, and is reported
  // under the same statement number as a failed write.
  saveResults(prompts, results, setPointer);  // empty list: no first row
  EXPECT_EQ(reports(prompts, "PushButton5_Click"), QStringList({"Index out of bounds@120"}));

  prompts.calls.clear();
  results.append("/d/a.pptx", 1, "a");
  prompts.saveFileAnswers = {file};
  saveResults(prompts, results, setPointer);  // the write itself fails
  const QStringList failed = reports(prompts, "PushButton5_Click");
  ASSERT_EQ(failed.size(), 1);
  EXPECT_TRUE(failed[0].endsWith("@120"));
  EXPECT_EQ(pointers, QStringList({"11", "0", "11", "0"})) << "the pointer is restored after a failure";

  // Neither failed save may have emptied or shortened the file, so its old content is compared in
  // full.
  QFile old(file);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "old rows");
}

TEST(CopyResults, CopiesAndAlwaysSaysSo) {
  FakePrompts prompts;
  ResultsModel results;
  RecordingClipboard clipboard;
  const QString message = QStringLiteral(
      "Results have been copied to the clipboard.\r\rClick a text area where you normally type and press "
      "Ctrl+V to "
      "paste the clipboard.");

  // Nothing is copied, yet the message still appears: it is shown whatever the list holds.
  copyResults(prompts, results, clipboard);
  EXPECT_TRUE(clipboard.log.isEmpty()) << "an empty list leaves the clipboard untouched";
  EXPECT_EQ(prompts.messages(), QStringList({message}));
  EXPECT_EQ(prompts.calls[0].title, "Deckscour");

  results.append("/d/a.pptx", 1, "a");
  results.append("/d/b.pptx", 2, "b");
  // Only the second of the two rows is ticked, so only b.pptx may be copied.
  results.setChecked(1, true);
  copyResults(prompts, results, clipboard);
  EXPECT_EQ(clipboard.log, QStringList({"clear", "set:/d/b.pptx\t2\tb\r\n"}));
  EXPECT_EQ(prompts.messages().size(), 2);
}

TEST(ClearResults, RemovesEveryRow) {
  FakePrompts prompts;
  ResultsModel results;
  // Clearing an empty list must pass without a report; the check of the prompts at the end covers
  // this call as well as the next.
  clearResults(prompts, results);
  results.append("/d/a.pptx", 1, "a");
  clearResults(prompts, results);
  EXPECT_EQ(results.count(), 0);
  EXPECT_TRUE(prompts.calls.empty());
}
