#pragma once

// The platform part of the folder walk (FolderListingPosix.cpp,
// FolderListingWindows.cpp): listing a folder, telling folders apart, and
// the platform's path limits.

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// Which folder an entry is, whatever path leads to it: device and inode, on
// Windows the volume's serial number and the file index.
using DirectoryId = std::pair<qint64, qint64>;

// Listing failures that drop a folder from the work list; any other leaves it there.
inline constexpr int errorPermissionDenied = 70;
inline constexpr int errorPathNotFound = 76;
inline constexpr int errorDeviceIo = 57;

struct ListingFailure {
  int number;
  QString description;
};

struct FolderEntry {
  QString name;
  QByteArray native;  // the name as the system keeps it, which orders names equal but for case
  bool isFolder = false;
  DirectoryId id{};            // of a folder
  bool isRegularFile = false;  // known from the listing itself, without a look at the file
};

// Which entries of a folder a listing gives.
enum class Listed { All, FoldersOnly };

// The entries of a folder ("." and ".." are not entries), in no order; links
// are followed (a link to a folder is a folder). Throws ListingFailure when
// the folder cannot be listed.
std::vector<FolderEntry> listFolder(const QString& folder, Listed listed);
// The identity of the folder at a path; throws Failure ("Path not found").
DirectoryId directoryIdOf(const QString& folder);
// Whether a folder's path is short enough to be walked, and an entry's name
// short enough to be gathered: the platform's path and name limits.
bool fitsPathLimit(const QString& folder);
bool fitsNameLimit(const FolderEntry& entry);
