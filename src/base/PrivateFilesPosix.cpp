/*
 * Keeps files to their owner through mode bits, and lets the kernel refuse names already taken.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "base/PrivateFiles.h"

bool makePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  return true;
}

bool createPrivateFile(const QString& path) {
  // O_EXCL makes check and creation one step; the mode applies from the start, not by a later
  // chmod.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool linkIfAbsent(const QString& existing, const QString& name) {
  return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(name).constData()) == 0;
}
