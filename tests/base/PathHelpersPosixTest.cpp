// The path rules of POSIX systems: a leading separator stays single,
// symbolic links, names that differ in letter case.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "base/PathHelpers.h"
#include "support/WriteFile.h"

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
