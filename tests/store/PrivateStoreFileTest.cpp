// The store's file and folder are the user's alone on POSIX systems: the
// store holds the text of the user's decks. (On Windows the folder sits in
// the user's own profile.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "store/DeckStore.h"

namespace {

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : mode_t(-1);
}

TEST(PrivateStoreFileTest, TheStoreAndItsFolderAreTheOwnersAlone) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("cache/store/decks.sqlite"));
  {
    auto store = DeckStore::open(
        file, qint64(64) << 20, [](const QString&) {}, [](const QByteArray& b) { return std::optional(b); });
    ASSERT_TRUE(store);
    store->keep("/d/a.pptx", FileStamp{1, 2, 3, 4, 5}, 1, false, "a", "a");
  }
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(QFileInfo(file).path()), 0700u);
}

}  // namespace
