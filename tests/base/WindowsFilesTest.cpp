// Windows only: paths with drive letters (or from the drive's root),
// backslashes, network shares and the \\?\ prefix; stamps from the volume
// and the file index; files other programs hold open; attributes as Windows
// keeps them.
#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/FileAccess.h"
#include "base/PathHelpers.h"
#include "files/FileAttributes.h"
#include "files/FolderFiles.h"
#include "files/FolderWalk.h"
#include "support/FailureOf.h"
#include "support/FakePrompts.h"
#include "support/WriteFile.h"

namespace {

// The buffer gets the size in the stamp and is then cut to the count readAt returns, so a short
// read gives a shorter array and not one that ends in uninitialized bytes.
QByteArray readWhole(OpenedFile& file) {
  QByteArray bytes(file.stamp().size, Qt::Uninitialized);
  bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
  return bytes;
}

// Another program's handle on a file, shared as it says.
struct OtherProgram {
  // INVALID_HANDLE_VALUE when the open failed; the tests assert on it before they rely on the
  // hold.
  HANDLE h;
  // The file must exist already, as OPEN_EXISTING creates nothing. The share argument says what
  // other handles may do while this one is open; 0 lets none of them read, write or delete.
  OtherProgram(const QString& path, DWORD access, DWORD share)
      : h(::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), access,
                        share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  // Closing at the end of the scope lets a test end the hold with a pair of braces, before its
  // next step needs the file.
  ~OtherProgram() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

// The files a walk of `folder` takes, every name matching, each step run as it is.
QStringList walkAll(const QString& folder) {
  struct Steps : WalkSteps {
    bool run(int, const QString&, const std::function<void()>& statement) override {
      statement();
      return true;
    }
    bool test(int, const QString&, const std::function<bool()>& condition) override { return condition(); }
  } steps;
  FakePrompts prompts;
  QStringList taken;
  walkFolderFiles(
      folder, [](const QString&) { return true; }, prompts, steps,
      [&](const QString& path) { taken << path; });
  return taken;
}

}  // namespace

TEST(WindowsFiles, NormalizePathUsesBackslashes) {
  // Raw literals keep each backslash as typed, so the second input really has two of them after
  // the drive letter.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:/Decks//a.ppt", R"(C:\Decks\a.ppt)"},     // Qt's form, a chosen root joined with a separator
      {R"(C:\\Decks\a.ppt)", R"(C:\Decks\a.ppt)"},  // a root joined with '\'
      {"//server/share/a.ppt", R"(\\server\share\a.ppt)"},
      {R"(\server\share)", R"(\\server\share)"},  // a leading separator becomes a network pair
      {R"(\\?\C:\long\a.ppt)", R"(\\?\C:\long\a.ppt)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormalizePath(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(WindowsFiles, ListMembershipIgnoresLetterCase) {
  // The query differs in the drive letter, the folder and the extension, so case must be ignored
  // along the whole path.
  const QStringList items{R"(C:\Decks\A.ppt)"};
  EXPECT_TRUE(ListContains(items, R"(c:\decks\a.PPT)"));
  EXPECT_FALSE(ListContains(items, R"(C:\Decks\b.ppt)"));
}

TEST(WindowsFiles, PathsOfEveryFormReadTheSameFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Deck.pptx");
  writeFile(file, "bytes of a deck");
  const QString native = QDir::toNativeSeparators(file);
  for (const QString& path : {file, native, native.toLower(), QStringLiteral(R"(\\?\)") + native}) {
    const auto opened = systemFiles().open(path);
    EXPECT_EQ(readWhole(*opened), "bytes of a deck") << path.toStdString();
  }
  // A path longer than the old 260-character limit.
  QString deep = dir.path();
  while (deep.size() < 300) deep += QStringLiteral("/a-folder-with-a-long-name");
  // Each round adds 26 characters, so the folder path ends between 300 and 325 long, while each
  // added name stays at 25, well within the limit for a single name.
  ASSERT_TRUE(QDir().mkpath(deep));
  writeFile(deep + "/x.pptx", "deep");
  EXPECT_EQ(readWhole(*systemFiles().open(deep + "/x.pptx")), "deep");
  // The stamp and the existence test are given the long path themselves, so that a working open
  // does not stand in for them.
  EXPECT_TRUE(regularFileStamp(deep + "/x.pptx").has_value());
  EXPECT_TRUE(IsExistingFile(deep + "/x.pptx"));
}

TEST(WindowsFiles, StampTellsFilesAndVersionsApart) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.pptx"), b = dir.filePath("b.pptx");
  // Both files get the same bytes, so neither size nor content can tell them apart.
  writeFile(a, "same");
  writeFile(b, "same");
  const auto stampA = regularFileStamp(a), stampB = regularFileStamp(b);
  ASSERT_TRUE(stampA && stampB);
  EXPECT_EQ(stampA->device, stampB->device);  // one volume
  EXPECT_NE(stampA->inode, stampB->inode);    // two files
  // Optional is compared with optional, so a path that gives no stamp fails the check and is never
  // dereferenced.
  EXPECT_EQ(regularFileStamp(QDir::toNativeSeparators(a).toUpper()), stampA);
  EXPECT_EQ(systemFiles().open(a)->stamp(), *stampA);

  // Rewritten with the same size: the write time, kept to 100 ns, moves.
  ::Sleep(20);
  // Without the pause before it, this write could fall within the same tick of the system clock as
  // the first and carry the same time.
  writeFile(a, "SAME");
  EXPECT_NE(regularFileStamp(a), stampA);
  // A folder exists but is no regular file, so it gives an empty result just as a missing path
  // does.
  EXPECT_FALSE(regularFileStamp(dir.path()).has_value());
  EXPECT_FALSE(regularFileStamp(dir.filePath("missing")).has_value());
}

TEST(WindowsFiles, FileWrittenWhileOpenShowsAnotherStamp) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.pptx");
  writeFile(path, "first version");
  const auto opened = systemFiles().open(path);
  // A copy, to be held against what the same open file answers after the write.
  const FileStamp before = opened->stamp();
  {
    // Others may keep writing the file this program reads.
    OtherProgram writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    // Windows checks sharing both ways: the reader must allow writing and this handle must allow
    // reading, or the open fails here.
    ASSERT_NE(writer.h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    // The 22 bytes go in from offset 0 over the 13 of the first version, so the size changes as
    // well and the check does not hang on the write time alone.
    ASSERT_TRUE(::WriteFile(writer.h, "second version, longer", 22, &n, nullptr));
  }
  EXPECT_NE(opened->stamp(), before);
}

TEST(WindowsFiles, FileHeldOpenByAnotherProgram) {
  QTemporaryDir dir;
  const QString path = dir.filePath("open.pptx");
  writeFile(path, "in a presentation program");
  {
    // Open for writing, others allowed to read: read.
    OtherProgram sharing(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_NE(sharing.h, INVALID_HANDLE_VALUE);
    // The other handle has write access, so this open can succeed only if it shares writing in its
    // turn.
    EXPECT_EQ(readWhole(*systemFiles().open(path)), "in a presentation program");
  }
  {
    // Kept to itself: a clear message.
    OtherProgram exclusive(path, GENERIC_READ | GENERIC_WRITE, 0);
    // A handle that shares nothing can be had only while no one else is reading or writing the
    // file, so those of the block above must be closed by now.
    ASSERT_NE(exclusive.h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(failureOf([&] { systemFiles().open(path); }).toStdString(),
              "The file is open in another program that lets no other program read it");
  }
  EXPECT_EQ(failureOf([&] { systemFiles().open(dir.filePath("missing.pptx")); }).toStdString(),
            "File not found");
  // The folder is there, so the message speaks of a refusal and not of a missing file.
  EXPECT_EQ(failureOf([&] { systemFiles().open(dir.path()); }).toStdString(), "Permission denied");
}

TEST(WindowsFiles, ShortcutIsAFileNotFollowed) {
  QTemporaryDir dir;
  writeFile(dir.filePath("deck.pptx"), "deck");
  // Qt makes a shortcut (.lnk) for a link on Windows.
  ASSERT_TRUE(QFile::link(dir.filePath("deck.pptx"), dir.filePath("deck.lnk")));
  EXPECT_EQ(lookAtPath(dir.filePath("deck.lnk")).kind, PathLook::Kind::RegularFile);
  // These are the shortcut's own bytes; had it been followed, the text of its target would come
  // back.
  EXPECT_NE(readWhole(*systemFiles().open(dir.filePath("deck.lnk"))), "deck");
  EXPECT_EQ(lookAtPath(dir.path()).kind, PathLook::Kind::Other);
  EXPECT_EQ(lookAtPath(dir.filePath("missing")).kind, PathLook::Kind::Missing);
}

TEST(WindowsFiles, AttributesAsWindowsKeepsThem) {
  QTemporaryDir dir;
  const QString file = dir.filePath("plain.pptx");
  writeFile(file, "x");
  const auto wide = [](const QString& p) {
    return reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(p).utf16());
  };
  ASSERT_TRUE(::SetFileAttributesW(wide(file), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(fileAttributes(file), FileAttribute::HiddenArchiveFile);
  const QString folder = dir.filePath("System Volume Information");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(::SetFileAttributesW(wide(folder), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(fileAttributes(folder), FileAttribute::HiddenSystemFolder);
  EXPECT_EQ(failureOf([&] { fileAttributes(dir.filePath("missing")); }).toStdString(), "File not found");
}

TEST(WindowsFiles, DriveAndShareRootsAreRoots) {
  // A root counts with or without its closing separator, with either kind of slash, and behind the
  // prefix.
  for (const char* root : {"C:\\", "C:/", "c:", R"(\\server\share\)", "//server/share/", R"(\\?\C:\)"})
    EXPECT_TRUE(IsRootFolder(QString::fromLatin1(root))) << root;
  // One folder below a drive or share is enough to be no root, and the closing separator does not
  // change that. Empty and relative paths are none either.
  for (const char* other : {R"(C:\Decks\)", R"(\\server\share\x\)", "", "Decks"})
    EXPECT_FALSE(IsRootFolder(QString::fromLatin1(other))) << other;
}

// A folder given from the root of the current drive ("\\Decks") is walked on
// that drive, and its files are named so that they can be read.
TEST(WindowsFiles, AFolderFromTheDrivesRootIsWalkedOnThatDrive) {
  QTemporaryDir dir;
  writeFile(dir.filePath("a.ppt"), "deck");
  const QString current = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));  // on the temporary folder's drive
  const QStringList taken = walkAll(dir.path().mid(2)) + walkAll(QDir::toNativeSeparators(dir.path().mid(2)));
  QDir::setCurrent(current);
  const QString file = QDir::toNativeSeparators(dir.filePath("a.ppt"));
  EXPECT_EQ(taken, QStringList({file, file}));
  EXPECT_TRUE(PathExists(taken.value(0)));
}

// A file Windows marks hidden (and archive) is left out whatever its name.
TEST(WindowsFiles, TheWalkLeavesOutFilesMarkedHidden) {
  QTemporaryDir dir;
  for (const char* name : {"a.pptx", "hidden.pptx", "read-only.pptx"}) writeFile(dir.filePath(name), "deck");
  const auto mark = [&](const char* name, DWORD attributes) {
    return ::SetFileAttributesW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(dir.filePath(name)).utf16()), attributes);
  };
  ASSERT_TRUE(mark("hidden.pptx", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(
      mark("read-only.pptx", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(walkAll(dir.path()), QStringList({QDir::toNativeSeparators(dir.filePath("a.pptx")),
                                              QDir::toNativeSeparators(dir.filePath("read-only.pptx"))}));
  mark("read-only.pptx", FILE_ATTRIBUTE_NORMAL);  // so that the folder can be removed
}
