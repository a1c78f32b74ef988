#pragma once

#include <QString>
#include <QtGlobal>

struct stat;

// What tells one version of a file from another without reading it: a deck
// kept for a file is used only while all of these are as they were.
struct FileStamp {
  qint64 size = 0;
  qint64 modifiedNs = 0;  // modification time, nanoseconds since 1970
  qint64 inode = 0;
  bool operator==(const FileStamp&) const = default;

  // The file's stamp now (links followed); false when it cannot be looked at.
  static bool of(const QString& path, FileStamp& stamp);
  // The stamp a status gives.
  static FileStamp from(const struct stat& st);
};
