#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/AppTitle.h"
#include "base/Failure.h"
#include "base/PathHelpers.h"
#include "support/FakePrompts.h"

namespace {
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
}  // namespace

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
  for (const auto& c : cases)
    EXPECT_EQ(NormalizePath(QString::fromLatin1(c.in), u'\\'), QString::fromLatin1(c.out)) << c.in;
}

TEST(PathHelpers, NormalizePathOnPosix) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"//Decks/a.ppt", "/Decks/a.ppt"},  // a chosen root joined with '/'
      {"/home//u/a.ppt", "/home/u/a.ppt"},
      {"///srv/x", "/srv/x"},  // a leading run stays a single root
      {"/x", "/x"},
      {"///", "/"},
      {"a///b", "a//b"},
      {"a////b", "a//b"},
      {"", ""},
      {R"(a\\b)", R"(a\\b)"},  // a backslash is an ordinary character here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizePath(QString::fromLatin1(c.in), u'/'), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(NormalizePath(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
  }
}

TEST(PathHelpers, PathTestsAnswerFalseOnAnyFailure) {
  QTemporaryDir dir;
  const QString file = dir.filePath("a.ppt");
  writeFile(file, "x");
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(PathExists(dir.path()));
  EXPECT_FALSE(PathExists(dir.filePath("missing.ppt")));
  EXPECT_FALSE(PathExists(QString()));
  EXPECT_FALSE(PathExists(QString::fromUtf8("a\0b", 3)));
  ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
  EXPECT_FALSE(PathExists(dir.filePath("dangling")));

  EXPECT_TRUE(IsFolder(dir.path()));
  EXPECT_TRUE(IsFolder(dir.path() + "/"));
  EXPECT_FALSE(IsFolder(file));
  EXPECT_FALSE(IsFolder(dir.filePath("missing")));
  EXPECT_FALSE(IsFolder(QString()));
}

TEST(PathHelpers, ListContainsComparesExactly) {
  const QStringList items{"/d/A.ppt", "/d/b.ppt"};
  EXPECT_TRUE(ListContains(items, "/d/b.ppt"));
  EXPECT_FALSE(ListContains(items, "/d/a.ppt"));
  EXPECT_FALSE(ListContains({}, "/d/a.ppt"));
}

TEST(PathHelpers, ReadTextLines) {
  QTemporaryDir dir;
  const struct {
    QByteArray bytes;
    QStringList lines;
  } cases[] = {
      {"", {""}},
      {"\n", {""}},
      {"one\r\ntwo\nthree", {"one", "two", "three"}},
      {"one\n\ntwo\n", {"one", "", "two"}},
      {"a\rb\n", {"a\rb"}},  // a lone CR stays in its line
      {"caf\xc3\xa9\n", {QStringLiteral("caf\u00e9")}},
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath("list.txt");
    writeFile(path, c.bytes);
    EXPECT_EQ(ReadTextLines(path), c.lines) << c.bytes.toStdString();
  }
  try {
    ReadTextLines(dir.filePath("missing.txt"));
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.description(), QStringLiteral("File not found"));
  }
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
  EXPECT_EQ(added, QStringList({" alpha ", "beta", "beta", "\tgamma"}));
  EXPECT_TRUE(prompts.calls.empty());

  added.clear();
  writeFile(path, "");
  loadListFile(prompts, path, append);
  EXPECT_TRUE(added.isEmpty());

  loadListFile(prompts, dir.filePath("missing.txt"), append);
  EXPECT_TRUE(added.isEmpty());
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, QStringLiteral("File not found"));
  EXPECT_EQ(prompts.calls[0].title, shortAppTitle());
  EXPECT_EQ(prompts.calls[0].buttons, Prompts::Buttons::Ok);
}
