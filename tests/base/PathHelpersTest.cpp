/*
 * Covers the path and list-file helpers whose results do not depend on POSIX path rules. Text
 * files are written to a temporary folder and read back, first through ReadTextLines, which throws
 * Failure, then through loadListFile, which hands lines to a callback and turns a failure into a
 * prompt.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/AppTitle.h"
#include "base/Failure.h"
#include "base/PathHelpers.h"
#include "support/FakePrompts.h"
#include "support/WriteFile.h"

TEST(PathHelpers, FileNameOfPath) {
  EXPECT_EQ(FileNameOfPath("/a/b/deck one.pptx"), "deck one.pptx");
  EXPECT_EQ(FileNameOfPath("deck.pptx"), "deck.pptx");
  EXPECT_EQ(FileNameOfPath("/a/b/"), "");
}

TEST(PathHelpers, NormalizePathWithBackslashes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {R"(C:\\Decks\a.ppt)", R"(C:\Decks\a.ppt)"},              // drive root joined with a separator
      {R"(\\server\share\\x.ppt)", R"(\\server\share\x.ppt)"},  // network prefix kept, later pair collapsed
      {R"(\x.ppt)", R"(\\x.ppt)"},                              // a single leading separator becomes a pair
      {R"(\\\\srv\a)", R"(\\srv\a)"},                           // any leading run becomes a pair
      {R"(\\\)", R"(\\)"},
      {R"(a\\\b)", R"(a\\b)"},   // three become two
      {R"(a\\\\b)", R"(a\\b)"},  // four become two
      {"", ""},
      {"a/b", "a/b"},
  };
  // The separator is passed explicitly so that the backslash rules are checked on every platform.
  for (const auto& c : cases)
    EXPECT_EQ(NormalizePath(QString::fromLatin1(c.in), u'\\'), QString::fromLatin1(c.out)) << c.in;
}

TEST(PathHelpers, ReadTextLines) {
  QTemporaryDir dir;
  // A final line feed ends the last line without opening another, yet an empty file still gives
  // one empty line. Hence both "" and "\n" read as a single empty string.
  const struct {
    QByteArray bytes;
    QStringList lines;
  } cases[] = {
      {"", {""}},
      {"\n", {""}},
      {"one\r\ntwo\nthree", {"one", "two", "three"}},
      {"one\n\ntwo\n", {"one", "", "two"}},
      {"a\rb\n", {"a\rb"}},  // a lone CR stays in its line
      // in the system's own code page (UTF-8 on Linux, the ANSI code page on Windows)
      {QStringLiteral("caf\u00e9\n").toLocal8Bit(), {QStringLiteral("caf\u00e9")}},
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath("list.txt");
    writeFile(path, c.bytes);
    EXPECT_EQ(ReadTextLines(path), c.lines) << c.bytes.toStdString();
  }
  try {
    ReadTextLines(dir.filePath("missing.txt"));
    // FAIL() returns from the test instead of throwing, so the handler below sees only what
    // ReadTextLines throws.
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.description(), QStringLiteral("File not found"));
  }
  // A folder exists but cannot be read as a text file, so it has to fail as well.
  EXPECT_THROW(ReadTextLines(dir.path()), Failure);
}

TEST(PathHelpers, LoadListFileSkipsBlankLinesAndKeepsTheRestAsRead) {
  QTemporaryDir dir;
  FakePrompts prompts;
  QStringList added;
  auto append = [&](const QString& line) { added << line; };

  const QString path = dir.filePath("terms.txt");
  writeFile(path, " alpha \n\n   \nbeta\nbeta\n\tgamma\n");
  loadListFile(prompts, path, append);
  // The line holding only spaces is dropped along with the empty one, while the kept lines retain
  // their outer spaces, tab and duplicates.
  EXPECT_EQ(added, QStringList({" alpha ", "beta", "beta", "\tgamma"}));
  EXPECT_TRUE(prompts.calls.empty());

  // The single empty line read from an empty file is skipped as blank, so nothing is appended.
  added.clear();
  writeFile(path, "");
  loadListFile(prompts, path, append);
  EXPECT_TRUE(added.isEmpty());

  loadListFile(prompts, dir.filePath("missing.txt"), append);
  EXPECT_TRUE(added.isEmpty());
  // One call in total, as `prompts` is shared by all three loads: only the missing file was
  // reported, and the failure did not reach the caller.
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, QStringLiteral("File not found"));
  EXPECT_EQ(prompts.calls[0].title, shortAppTitle());
  EXPECT_EQ(prompts.calls[0].buttons, Prompts::Buttons::Ok);
}
