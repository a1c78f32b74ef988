#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/Failure.h"
#include "base/PathHelpers.h"
#include "files/FolderListing.h"
#include "files/FolderWalk.h"

namespace {

// Longest folder path the walk scans, in bytes including the terminating NUL:
// the platform's path limit.
constexpr qsizetype maxPathBytes = PATH_MAX;
// Longest subfolder name the walk gathers: the platform's name limit.
constexpr qsizetype maxNameBytes = NAME_MAX;

ListingFailure listingFailure(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return {errorPermissionDenied, QStringLiteral("Permission denied")};
    case ENOENT:
    case ENOTDIR:
      return {errorPathNotFound, QStringLiteral("Path not found")};
    default:
      return {errorDeviceIo, QString::fromLocal8Bit(std::strerror(error))};
  }
}

}  // namespace

std::vector<FolderEntry> listFolder(const QString& folder, Listed listed) {
  const QByteArray nativeBase = encodedName(folder);
  DIR* dir = ::opendir(nativeBase.constData());
  if (!dir) throw listingFailure(errno);

  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) break;
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    const bool mayBeFolder = d->d_type == DT_DIR || d->d_type == DT_LNK || d->d_type == DT_UNKNOWN;
    // A folder of thousands of files is listed for its subfolders without
    // decoding and sorting every file's name.
    if (listed == Listed::FoldersOnly && !mayBeFolder) continue;
    FolderEntry e;
    e.native = QByteArray(d->d_name);
    e.name = decodedName(e.native);
    e.isRegularFile = d->d_type == DT_REG;
    if (mayBeFolder) {
      // Links are followed: a link to a folder is a folder (and a reparse point).
      struct stat st {};
      if (::stat((nativeBase + e.native).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        e.isFolder = true;
        e.id = {static_cast<qint64>(st.st_dev), static_cast<qint64>(st.st_ino)};
      }
    }
    if (listed == Listed::FoldersOnly && !e.isFolder) continue;
    entries.push_back(std::move(e));
  }
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) throw listingFailure(readError);
  return entries;
}

DirectoryId directoryIdOf(const QString& folder) {
  struct stat st {};
  if (::stat(encodedName(folder).constData(), &st) != 0) throw Failure(QStringLiteral("Path not found"));
  return {static_cast<qint64>(st.st_dev), static_cast<qint64>(st.st_ino)};
}

bool fitsPathLimit(const QString& folder) {
  return encodedName(folder).size() < maxPathBytes;
}

bool fitsNameLimit(const FolderEntry& entry) {
  return entry.native.size() <= maxNameBytes;
}

bool IsExistingFile(const QString& path) {
  if (path.isEmpty() || path.contains(QChar(u'\0'))) return false;
  struct stat st {};
  return ::stat(encodedName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsRootFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  for (const QChar c : folder)
    if (c != u'/') return false;
  return true;
}
