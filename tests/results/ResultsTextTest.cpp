/*
 * Checks the text made from the results list on its three ways out: saved to a file, written by
 * WriteTextFile directly, and copied to the clipboard. Saving takes the whole list, while copying
 * takes the checked rows and pads them into columns. Long work calls a yield handler, which the
 * tests use to count steps or to change the list midway. Failed writes must leave the old file as
 * it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/Failure.h"
#include "base/Yield.h"
#include "results/Clipboard.h"
#include "results/ResultsModel.h"
#include "results/ResultsText.h"

namespace {
// A file that cannot be opened reads as a marker text, so a comparison tells a missing file from
// an empty one.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE returns from the function it stands in, which is why this returns void. The file
// closes when f goes out of scope, so the bytes can be read back right after the call.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Counts yields for as long as it lives. The handler holds a pointer to this object, so the
// destructor has to take it out again before the object is gone.
struct YieldCounter {
  int yields = 0;
  YieldCounter() {
    setYieldHandler([this] { ++yields; });
  }
  ~YieldCounter() { setYieldHandler({}); }
};
}  // namespace

TEST(SaveListAsText, HeaderAndRowsByteForByte) {
  ResultsModel list;
  list.append("/d/Deck one.pptx", 2, QStringLiteral("Training path\rTwo\vlines"));
  list.append("/d/Zürich.pptx", 12, QStringLiteral("Straße"));
  YieldCounter counter;
  // A tab follows the last cell too, and breaks inside a text go out unchanged. The literal is
  // split before the final "e" because e is a hex digit and would otherwise be read as part of the
  // \x9F escape.
  const QByteArray expected =
      "File\tSlide #\tFound Text\t\r\n"
      "/d/Deck one.pptx\t2\tTraining path\rTwo\vlines\t\r\n"
      "/d/Z\xC3\xBCrich.pptx\t12\tStra\xC3\x9F"
      "e\t\r\n";
  EXPECT_EQ(listAsText(list).toUtf8(), expected);
  // Eleven for two rows: 3 header columns, then 1 for the row and 3 for its cells, twice.
  EXPECT_EQ(counter.yields, 3 + 2 * (1 + 3)) << "before every header column, row and cell";

  QTemporaryDir dir;
  const QString file = dir.filePath("results");  // no extension added
  SaveListAsText(list, file);
  EXPECT_EQ(readAll(file), expected);
}

TEST(SaveListAsText, EmptyCellsAreLeftOutAndAnEmptyListFails) {
  ResultsModel list;
  list.append("/d/a.pptx", 1, QString());
  list.append("/d/b.pptx", 3, "x");
  // An empty cell goes together with its tab. The heading "Found Text" is left out as well,
  // although the second row has a text there: the first row decides which headings appear, so a
  // list without rows cannot be written.
  EXPECT_EQ(listAsText(list), "File\tSlide #\t\r\n/d/a.pptx\t1\t\r\n/d/b.pptx\t3\tx\t\r\n");

  ResultsModel empty;
  QTemporaryDir dir;
  const QString file = dir.filePath("old.txt");
  writeAll(file, "old");
  try {
    SaveListAsText(empty, file);
    ADD_FAILURE() << "an empty list has no first row";
  } catch (const Failure& f) {
    EXPECT_EQ(f.description(), "Index out of bounds");
  }
  EXPECT_EQ(readAll(file), "old") << "no file is touched";
}

// Rows lost halfway (the list cleared while the save yields) fail the save
// and leave the old file, with no temporary file beside it.
TEST(SaveListAsText, AListClearedWhileSavedLeavesTheOldFile) {
  ResultsModel list;
  // At the rate counted above, 3 yields for the header and 4 a row, the 100th falls after 24 full
  // rows, well inside the list.
  for (int r = 0; r < 50; ++r) list.append("/d/a.pptx", r + 1, QString(100'000, QLatin1Char('x')));
  QTemporaryDir dir;
  const QString file = dir.filePath("old.txt");
  writeAll(file, "old");
  int yields = 0;
  setYieldHandler([&] {
    if (++yields == 100) list.clear();
  });
  try {
    SaveListAsText(list, file);
    ADD_FAILURE() << "the rows went away";
  } catch (const Failure& f) {
    EXPECT_EQ(f.description(), "Index out of bounds");
  }
  // The handler refers to local variables of this test, so it must not stay installed after them.
  setYieldHandler({});
  EXPECT_EQ(readAll(file), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.txt"});
}

TEST(WriteTextFile, ReplacesTheFileOnlyWhenTheWriteSucceeds) {
  QTemporaryDir dir;
  // A name one short of the limit: the file exists, but the temporary file
  // beside it (a longer name) cannot be made, so the write fails.
  const QString longName = dir.filePath(QString(254, QLatin1Char('r')));
  writeAll(longName, "the old results");
  EXPECT_THROW(WriteTextFile("new", longName), Failure);
  EXPECT_EQ(readAll(longName), "the old results");

  const QString inMissingFolder = dir.filePath("missing/out.txt");
  try {
    WriteTextFile("new", inMissingFolder);
    ADD_FAILURE() << "no folder to write in";
  } catch (const Failure& f) {
    EXPECT_FALSE(f.description().isEmpty());
  }

  const QString file = dir.filePath("out.txt");
  // Old content longer than the new would leave a tail behind if the file were overwritten in
  // place without being cut.
  writeAll(file, "a much longer old content than the new one");
  WriteTextFile(QStringLiteral("n\u00E9w\r\n"), file);
  EXPECT_EQ(readAll(file), "n\xC3\xA9w\r\n") << "UTF-8, no byte-order mark, nothing of the old file left";
  const QStringList left = QDir(dir.path()).entryList(QDir::Files);
  // The two files are the long-named one and out.txt; the write into the missing folder added
  // nothing.
  EXPECT_EQ(left.size(), 2) << left.join(", ").toStdString() << ": no temporary file left behind";
}

TEST(CheckedRowsAsText, PadsToTheWidestCellOfAllRowsAndTrimsTheLineEnd) {
  ResultsModel list;
  list.append("0123456789", 1, "one  ");                 // File of 10 characters
  list.append("01234567890123456789", 22, "unchecked");  // widest File and Slide, not copied
  list.append("0123456789abcd", 3, "three");             // File of 14 characters
  list.setChecked(0, true);
  list.setChecked(2, true);
  YieldCounter counter;
  const QString text = checkedRowsAsText(list);
  // The unchecked row sets the widths, 20 for File and 2 for Slide. That gives 10 blanks after the
  // first name, 6 after the second and one after each slide number. The blanks that end "one  "
  // are trimmed.
  EXPECT_EQ(text, "0123456789" + QString(10, ' ') + "\t1 \tone\r\n" + "0123456789abcd" + QString(6, ' ') +
                      "\t3 \tthree\r\n");
  EXPECT_EQ(counter.yields, 3 * 3 + 3 + 2 * 3);

  ResultsModel two;
  two.append("0123456789", 1, "a");
  two.append("0123456789abcd", 1, "b");
  two.setChecked(0, true);
  two.setChecked(1, true);
  // Here the widest name has 14 characters, so the shorter one gets 4 blanks.
  EXPECT_EQ(checkedRowsAsText(two), "0123456789    \t1\ta\r\n0123456789abcd\t1\tb\r\n");

  two.setChecked(0, false);
  two.setChecked(1, false);
  EXPECT_EQ(checkedRowsAsText(two), "");
}

namespace {
// A clipboard that fails a given number of times before it works.
struct FlakyClipboard : Clipboard {
  // A failing call either returns false or throws, as throws says. The attempts count includes
  // failed calls; the log holds only those that succeeded.
  int failuresLeft = 0;
  bool throws = false;
  int attempts = 0;
  QStringList log;
  bool fail() {
    ++attempts;
    if (failuresLeft <= 0) return false;
    --failuresLeft;
    if (throws) throw Failure("busy");
    return true;
  }
  bool clear() override {
    if (fail()) return false;
    log << "clear";
    return true;
  }
  bool setText(const QString& text, int format) override {
    if (fail()) return false;
    log << QStringLiteral("set:%1:%2").arg(format).arg(text);
    return true;
  }
};
}  // namespace

TEST(Clipboard, EachOperationIsTriedUpToAThousandTimes) {
  FlakyClipboard clipboard;
  // The last permitted try, the 1000th, is the first to succeed.
  clipboard.failuresLeft = 999;
  EXPECT_TRUE(SetClipboardText(clipboard, "x", 0));
  EXPECT_EQ(clipboard.attempts, 1000);
  EXPECT_EQ(clipboard.log, QStringList({"set:0:x"}));

  FlakyClipboard broken;
  // More failures than two operations can use up: 4000 are left after the first, so ClearClipboard
  // below fails throughout as well. Exceptions count as failed tries and do not reach the caller.
  broken.failuresLeft = 5000;
  broken.throws = true;
  EXPECT_FALSE(SetClipboardText(broken, "x", 0));
  EXPECT_EQ(broken.attempts, 1000);
  // The count runs on between calls, so it is reset to measure the next operation alone.
  broken.attempts = 0;
  ClearClipboard(broken);  // never fails towards the caller
  EXPECT_EQ(broken.attempts, 1000);
}

TEST(Clipboard, CopyEmptiesThenSetsAndLeavesItAloneForAnEmptyList) {
  FlakyClipboard clipboard;
  ResultsModel list;
  CopyCheckedRowsToClipboard(list, clipboard);
  EXPECT_TRUE(clipboard.log.isEmpty());

  list.append("/d/a.pptx", 1, "a");
  CopyCheckedRowsToClipboard(list, clipboard);
  EXPECT_EQ(clipboard.log, QStringList({"clear", "set:0:"})) << "nothing checked: an empty text";
  list.setChecked(0, true);
  CopyCheckedRowsToClipboard(list, clipboard);
  EXPECT_EQ(clipboard.log.last(), "set:0:/d/a.pptx\t1\ta\r\n");
}
