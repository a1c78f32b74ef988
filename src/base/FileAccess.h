#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "base/Failure.h"

// What identifies one version of a file: another program that writes,
// truncates or replaces it changes at least one of these. On Windows the
// volume's serial number and the file's index stand for device and inode,
// and the times are kept to 100 ns.
struct FileStamp {
  qint64 size = 0;
  qint64 modified = 0;  // nanoseconds since the epoch
  qint64 changed = 0;   // of the file's status (on Windows its making), nanoseconds since the epoch
  qint64 inode = 0;
  qint64 device = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at a path; none for anything else, or when
// it cannot be looked at.
std::optional<FileStamp> regularFileStamp(const QString& path);

// What a path names itself, a final link not followed: a link (on Windows a
// reparse point: a symbolic link or a junction; a shortcut file is a file),
// a regular file, anything else, or nothing that can be looked at.
struct PathLook {
  enum class Kind { Missing, Link, RegularFile, Other };
  Kind kind = Kind::Missing;
  FileStamp stamp;  // of a regular file
};
PathLook lookAtPath(const QString& path);

// One file opened for reading, read at the positions asked for, so that
// nothing of it is mapped into memory (a mapped file that another program
// cuts short kills the process when the lost pages are touched).
class OpenedFile {
 public:
  virtual ~OpenedFile() = default;
  // The file as it is now (asked first, it may be as it was opened). Throws Failure.
  virtual FileStamp stamp() = 0;
  // Reads up to `size` bytes from `offset` into `into`; fewer only where the
  // file ends. Throws Failure when the system reports an error.
  virtual qint64 readAt(qint64 offset, char* into, qint64 size) = 0;
};

// Opens files for reading: the system's files, or in tests files whose reads
// come back short or fail.
class FileAccess {
 public:
  virtual ~FileAccess() = default;
  // Throws Failure with a plain description: "File not found", "Permission
  // denied", ...
  virtual std::unique_ptr<OpenedFile> open(const QString& path) = 0;
};

// The most a file that is not a regular one may give: it is held in memory,
// and a device such as /dev/zero never ends.
inline constexpr qint64 heldFileLimit = qint64(256) << 20;

// The system's files. A file that is not a regular one (a pipe, a device) is
// read to its end when opened and then read from memory, as it cannot be read
// at positions; more than heldFileLimit from one fails it. A named pipe that
// no program writes to reads as empty.
FileAccess& systemFiles();
// The same with another limit for pipes and devices.
std::unique_ptr<FileAccess> systemFilesHoldingAtMost(qint64 bytes);

// What a reader reports when a file changed (grew, shrank, was rewritten)
// while it was read: what it read may mix two versions.
inline Failure fileChangedWhileRead() {
  return Failure(QStringLiteral("The file changed while it was read"));
}
