/*
 * Checks the scrambling of texts by a repeating key and the settings entry that holds the
 * scrambled list of sample files. Scrambling adds Windows-1252 codes character by character and
 * unscrambling takes them off again, so both need the same key. The record is built from the
 * program's Samples folder and read back with that key.
 */
#include <gtest/gtest.h>

#include "FileTree.h"
#include "base/Failure.h"
#include "base/Yield.h"
#include "files/SampleFiles.h"
#include "support/TempSettings.h"

namespace {
// Counts the yields while it is in scope. The handler points to this object, so the destructor
// must remove it.
struct NoYields {
  int count = 0;
  NoYields() {
    setYieldHandler([this] { ++count; });
  }
  ~NoYields() { setYieldHandler({}); }
};
}  // namespace

TEST(SampleFiles, ScrambleWorksOnWindows1252Codes) {
  NoYields yields;
  EXPECT_EQ(ScrambleText("A", "m"), QString(QChar(174)));                   // 65 + 109
  EXPECT_EQ(ScrambleText(QString(QChar(0xC8)), "m"), "6");                  // 200 + 109 - 255 = 54
  EXPECT_EQ(ScrambleText(QString(QChar(0x201C)), "m"), QString(QChar(1)));  // code 147 + 109 = 256 -> 1
  EXPECT_EQ(UnscrambleText("6", "m"), QString(QChar(0xC8)));
  EXPECT_EQ(ScrambleText(QStringLiteral("\u20ac"), QString(QChar(1))),
            QString(QChar(0x81)));  // 128 + 1: unassigned code
  // The key repeats when it is shorter than the text: the third character is again paired with the
  // "a" of the key.
  EXPECT_EQ(ScrambleText("abc", "ab"), QString(QChar(97 + 97)) + QChar(98 + 98) + QChar(99 + 97));
  EXPECT_EQ(ScrambleText(QString(), "marigold"), QString());
  EXPECT_EQ(yields.count, 1 + 1 + 1 + 1 + 1 + 3);  // once per character
}

TEST(SampleFiles, UnscrambleRestoresEveryCodeFrom1To255) {
  NoYields yields;
  QString text;
  // Code 0 is left out, because sums above 255 wrap to 1 and never to 0, so a 0 could not be
  // restored.
  for (int code = 1; code <= 255; ++code) text += fromWindows1252Code(code);
  for (const QString& key :
       {QStringLiteral("marigold"), QStringLiteral("\u00ff\u0001z"), QStringLiteral("\u2013")}) {
    const QString scrambled = ScrambleText(text, key);
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(UnscrambleText(scrambled, key), text) << key.toStdString();
  }
  for (int code = 0; code <= 255; ++code) EXPECT_EQ(windows1252Code(fromWindows1252Code(code)), code);
  // 63 is the question mark, which stands in for characters without a code.
  EXPECT_EQ(windows1252Code(QChar(0x0416)), 63);  // outside the code page
}

TEST(SampleFiles, TextsPastThe16BitLimitFail) {
  NoYields yields;
  const QString limit(maxScrambleLength, QChar('a'));
  // The longest permitted text still makes the full round trip; one character more fails.
  EXPECT_EQ(UnscrambleText(ScrambleText(limit, "marigold"), "marigold"), limit);
  try {
    ScrambleText(limit + "a", "marigold");
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.description(), QStringLiteral("Overflow"));
  }
}

TEST(SampleFiles, RecordStoresTheScrambledPathsOfTheSamplesFolder) {
  NoYields yields;
  FileTree program;
  for (const char* name : {"Samples/b.pptx", "Samples/a.pptx", "Samples/c.ppt"}) program.file(name);
  // A folder inside Samples must not appear in the record.
  program.folder("Samples/not-a-file");
  TempSettings settings;
  RecordSampleFiles(*settings, program.root());
  const QString stored = settings->read("Snapshot");
  const QString folder = QDir::toNativeSeparators(program.root() + "/Samples/");
  // The paths are stored in name order, joined by "|", whatever order the files were created in.
  EXPECT_EQ(UnscrambleText(stored, "marigold"), folder + "a.pptx|" + folder + "b.pptx|" + folder + "c.ppt");
  EXPECT_NE(stored, UnscrambleText(stored, "marigold"));

  // The key is a setting; its default is the built-in text.
  settings->write("ScrambleKey", "other key");
  RecordSampleFiles(*settings, program.root());
  EXPECT_EQ(UnscrambleText(settings->read("Snapshot"), "other key"),
            folder + "a.pptx|" + folder + "b.pptx|" + folder + "c.ppt");
}

TEST(SampleFiles, NoSamplesFolderRecordsTheEmptyText) {
  FileTree program;
  TempSettings settings;
  settings->write("Snapshot", "stale");
  RecordSampleFiles(*settings, program.root());
  // The stale entry is overwritten with an empty text, not removed or left standing.
  EXPECT_TRUE(settings->contains("Snapshot"));
  EXPECT_EQ(settings->read("Snapshot"), QString());
}
