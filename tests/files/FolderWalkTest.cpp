/*
 * Checks the wildcard match, file checks, attribute mapping, folder listing and subfolder walk
 * against real files and links in temporary trees. GetSubDirectories2016 works in place: the
 * caller passes the starting folders, each ending in a slash, and the same list comes back
 * extended with the folders found and without those that could not be read. Scripted prompts stand
 * beside the walk to show that it asks nothing. Cases that depend on a locked folder look at the
 * result of the lock first, because permissions do not bind every user.
 */
#include <gtest/gtest.h>

#include "FileTree.h"
#include "base/Failure.h"
#include "base/Yield.h"
#include "files/FileAttributes.h"
#include "files/FolderWalk.h"
#include "support/FakePrompts.h"

// A three-character extension in the pattern also takes longer extensions that begin with it, so
// *.ppt matches b.pptx, while the four-character *.pptx refuses a.pptxx. The start must still
// agree: x.text fails *.txt because "tex" is not "txt". Letter case is ignored outside ASCII too,
// as the last case shows.
TEST(FolderWalk, WildcardsMatchLikeTheWindowsFileSearch) {
  const struct {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"a.ppt", "*.ppt", true},
      {"A.PPT", "*.ppt", true},
      {"b.pptx", "*.ppt", true},
      {"b.pptm", "*.ppt", true},
      {"a.ppt.bak", "*.ppt", false},
      {"a.pp", "*.ppt", false},
      {"a.pptx", "*.pptx", true},
      {"a.pptxx", "*.pptx", false},
      {"x.text", "*.txt", false},
      {"noext", "*.*", true},
      {"noext", "*", true},
      {"a.b.c", "*.*", true},
      {"deck.ppt", "*..ppt", false},
      {"abc.ppt", "a?c.ppt", true},
      {"ac.ppt", "a?c.ppt", false},
      {"deck.odp", "*.p*", false},
      {"deck.potx", "*.p*", true},
      {"\xc3\x84"
       "b.ppt",
       "\xc3\xa4"
       "B.PPT",
       true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matchesWildcard(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.matches)
        << c.name << " / " << c.pattern;
}

// Control characters, a wildcard character and the replacement character count as odd; accented
// letters and the en dash do not, and an empty name is not odd.
TEST(FolderWalk, OddFolderNames) {
  const struct {
    QString name;
    bool odd;
  } cases[] = {
      {"plain", false},
      {QStringLiteral("caf\u00e9"), false},
      {QStringLiteral("x \u2013 y"), false},  // a code point of its own here, not a control code
      {QStringLiteral("a\u0085"), true},
      {QStringLiteral("a\u007f"), true},
      {"tab\t", true},
      {"what?", true},
      {QStringLiteral("bad\ufffd"), true},  // bytes that are not valid in the file system's encoding
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasOddCharacters(c.name), c.odd) << c.name.toStdString();
}

TEST(FolderWalk, IsExistingFileMeansARegularFile) {
  FileTree t;
  const QString file = t.file("a.ppt");
  t.link(file, "link.ppt");
  // The target is never created, so this link resolves to nothing.
  t.link(t.path("gone.ppt"), "dangling.ppt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(t.path("pipe")).constData(), 0600), 0);
  EXPECT_TRUE(IsExistingFile(file));
  EXPECT_TRUE(IsExistingFile(t.path("link.ppt")));
  EXPECT_FALSE(IsExistingFile(t.path("dangling.ppt")));
  EXPECT_FALSE(IsExistingFile(t.path("pipe")));  // reading it would wait for a writer
  EXPECT_FALSE(IsExistingFile(t.root()));
  EXPECT_FALSE(IsExistingFile(t.path("missing.ppt")));
  EXPECT_FALSE(IsExistingFile(QString()));
}

TEST(FolderWalk, AttributesFollowTheLinuxMapping) {
  FileTree t;
  const QString hidden = t.file(".h.ppt");
  const QString readOnly = t.file(".r.ppt");
  // Leaves the owner only the read permission; the missing write permission is what yields
  // ReadOnly below.
  QFile::setPermissions(readOnly, QFile::ReadOwner);
  t.link(t.file("x.ppt"), "link.ppt");
  EXPECT_EQ(fileAttributes(hidden), FileAttribute::HiddenArchiveFile);
  EXPECT_EQ(fileAttributes(readOnly),
            FileAttribute::Hidden | FileAttribute::Archive | FileAttribute::ReadOnly);
  // The link is described itself, not the file it points to: x.ppt's Archive flag does not appear.
  EXPECT_EQ(fileAttributes(t.path("link.ppt")), FileAttribute::ReparsePoint);
  EXPECT_EQ(fileAttributes(t.folder(".dots")), FileAttribute::Folder | FileAttribute::Hidden);
  EXPECT_THROW(fileAttributes(t.path("missing")), Failure);
}

TEST(FolderWalk, ListFolderFilesGivesMatchingFileNamesInNameOrder) {
  FileTree t;
  for (const char* name : {"b.ppt", "A.ppt", ".dot.ppt", "c.txt", "noext"}) t.file(name);
  // This folder and the dangling link below both fit *.ppt by name, so their absence from the
  // result shows that only existing files are listed.
  t.folder("folder.ppt");
  t.link(t.path("gone.ppt"), "dangling.ppt");
  EXPECT_EQ(ListFolderFiles(t.root(), "*.ppt"), QStringList({".dot.ppt", "A.ppt", "b.ppt"}));
  EXPECT_EQ(ListFolderFiles(t.root() + "/", "*.*"),
            QStringList({".dot.ppt", "A.ppt", "b.ppt", "c.txt", "noext"}));
  // A missing folder gives an empty list, whereas one that exists but cannot be read throws.
  EXPECT_TRUE(ListFolderFiles(t.path("missing"), "*.*").isEmpty());
  if (t.lock("folder.ppt")) {
    EXPECT_THROW(ListFolderFiles(t.path("folder.ppt"), "*.*"), Failure);
  }
}

TEST(FolderWalk, NamesAreOrderedIgnoringCaseThenByTheirBytes) {
  // Names equal but for case, one the start of another, alike in their
  // first 16 characters, and not in ASCII.
  const QStringList ordered{"a b.ppt",
                            "a.ppt",
                            "a_b.ppt",
                            "aaaaaaaaaaaaaaaa.ppt",
                            "AAAAAAAAAAAAAAAA1.ppt",
                            "aaaaaaaaaaaaaaaa1.ppt",
                            "AB.ppt",
                            "Ab.ppt",
                            "ab.ppt",
                            "E.ppt",
                            "z.ppt",
                            QStringLiteral("\u00e9.ppt")};
  FileTree t;
  // The files are created last to first, so a listing in order of creation would fail.
  for (qsizetype i = ordered.size() - 1; i >= 0; --i) t.file(ordered[i]);
  EXPECT_EQ(ListFolderFiles(t.root(), "*.*"), ordered);
}

TEST(FolderWalk, WalkIsBreadthFirstEndsOnLinkLoopsAndDropsUnreadableFolders) {
  FileTree t;
  const bool lockEnforced = buildScanTree(t);
  t.folder("sub/deeper/deepest");
  FakePrompts prompts;
  int yields = 0;
  // The handler refers to a local counter, so it is removed again before the test ends.
  setYieldHandler([&] { ++yields; });
  QStringList folders{t.root() + "/"};
  GetSubDirectories2016(folders, true, prompts);
  setYieldHandler({});

  QStringList expected{t.root() + "/"};
  if (!lockEnforced) expected << t.path("locked/");
  expected << t.path("sub/") << t.path(QStringLiteral("x \u2013 y/")) << t.path("sub/deeper/")
           << t.path("sub/deeper/deepest/");
  EXPECT_EQ(folders, expected);
  EXPECT_TRUE(prompts.calls.empty());
  // There is more than one yield per folder, so the program stays responsive during a long walk.
  EXPECT_GT(yields, folders.size());
  // (As root the unreadable folder is readable and walked; the dedicated test below skips then.)
}

TEST(FolderWalk, WithoutRecursionOnlyOneLevelIsAdded) {
  FileTree t;
  t.file("x/a.ppt");
  t.file("x/y/b.ppt");
  FakePrompts prompts;
  QStringList folders{t.path("x/")};
  GetSubDirectories2016(folders, false, prompts);
  // The starting folder's own subfolder is added, and files never are.
  EXPECT_EQ(folders, QStringList({t.path("x/"), t.path("x/y/")}));
}

TEST(FolderWalk, UnreadableStartingFoldersAreDroppedAndTheirSiblingsStillWalked) {
  FileTree t;
  t.file("one/a/x.ppt");
  t.file("two/b/x.ppt");
  t.file("three/c/x.ppt");
  if (!t.lock("one") || !t.lock("two")) GTEST_SKIP() << "permissions are not enforced for this user";
  FakePrompts prompts;
  QStringList folders{t.path("one/"), t.path("two/"), t.path("three/"), t.path("missing/")};
  GetSubDirectories2016(folders, true, prompts);
  // The locked folders vanish from the list, but the missing one stays, and the folder found under
  // three/ follows all remaining starting folders.
  EXPECT_EQ(folders, QStringList({t.path("three/"), t.path("missing/"), t.path("three/c/")}));
  EXPECT_TRUE(prompts.calls.empty());
}

TEST(FolderWalk, NoDirectoryIsEnteredTwice) {
  FileTree t;
  t.file("real/a.ppt");
  // The name sorts after "real", so the walk meets the real folder first and it is the link that
  // is left out.
  t.link(t.path("real"), "z-link");  // the same folder under a second name
  t.link(t.root(), "real/up");       // and a loop back to the start
  FakePrompts prompts;
  QStringList folders{t.root() + "/"};
  GetSubDirectories2016(folders, true, prompts);
  EXPECT_EQ(folders, QStringList({t.root() + "/", t.path("real/")}));
}
