#include <windows.h>

#include <QRegularExpression>

#include "base/Failure.h"
#include "base/FileAccess.h"
#include "base/WindowsPaths.h"
#include "files/FolderListing.h"
#include "files/FolderWalk.h"

namespace {

// Paths with the \\?\ prefix (WindowsPaths.h) may be this long; a name may
// have at most 255 characters.
constexpr qsizetype maxPathCharacters = 32767;
constexpr qsizetype maxNameCharacters = 255;

ListingFailure listingFailure(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return {errorPermissionDenied, QStringLiteral("Permission denied")};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return {errorPathNotFound, QStringLiteral("Path not found")};
    default:
      return {errorDeviceIo, windowsErrorText(error)};
  }
}

// The identity of what a path names, a final link followed; none when it
// cannot be opened.
std::optional<DirectoryId> idOf(const QString& path) {
  const HANDLE h = ::CreateFileW(windowsPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  return DirectoryId{info.dwVolumeSerialNumber, (qint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool isFolder(const QString& path) {
  const DWORD attributes = ::GetFileAttributesW(windowsPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::vector<FolderEntry> listFolder(const QString& folder, Listed listed) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(windowsPath(folder + QLatin1Char('*')).c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  std::vector<FolderEntry> entries;
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A drive's root has no "." entry: an empty one finds nothing.
    if (error == ERROR_FILE_NOT_FOUND && isFolder(folder)) return entries;
    throw listingFailure(error);
  }
  do {
    const QString name = QString::fromWCharArray(found.cFileName);
    if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
    // A symbolic link or junction to a folder carries the folder bit: links
    // are followed. A shortcut (.lnk) is a file like any other.
    const bool folderBit = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (listed == Listed::FoldersOnly && !folderBit) continue;
    FolderEntry e;
    e.name = name;
    e.native = name.toUtf8();
    e.isRegularFile = !folderBit && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (folderBit) {
      if (const auto id = idOf(folder + name)) {
        e.isFolder = true;
        e.id = *id;
      }
    }
    if (listed == Listed::FoldersOnly && !e.isFolder) continue;
    entries.push_back(std::move(e));
  } while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) throw listingFailure(error);
  return entries;
}

DirectoryId directoryIdOf(const QString& folder) {
  const auto id = idOf(folder);
  if (!id) throw Failure(QStringLiteral("Path not found"));
  return *id;
}

bool fitsPathLimit(const QString& folder) {
  return folder.size() < maxPathCharacters;
}

bool fitsNameLimit(const FolderEntry& entry) {
  return entry.name.size() <= maxNameCharacters;
}

bool IsExistingFile(const QString& path) {
  return regularFileStamp(path).has_value();
}

bool IsRootFolder(const QString& folder) {
  // A drive's root (C:\ or C:/), the root of the current drive, or a network
  // share's (\\server\share\), with or without the \\?\ prefix.
  static const QRegularExpression root(QStringLiteral(
      R"(^(?:[\\/]{2}\?[\\/](?:UNC[\\/][^\\/]+[\\/][^\\/]+|[A-Za-z]:)|[A-Za-z]:|[\\/]{2}[^\\/?]+[\\/][^\\/]+|)[\\/]*$)"));
  return !folder.isEmpty() && root.match(folder).hasMatch();
}
