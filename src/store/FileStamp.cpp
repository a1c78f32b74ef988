/*
 * Builds the stamp that versions of a file are compared by; when stat() fails, the caller's stamp
 * stays as it was.
 */
#include "store/FileStamp.h"

#include <sys/stat.h>

#include <QFile>

bool FileStamp::of(const QString& path, FileStamp& stamp) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  stamp = from(st);
  return true;
}

FileStamp FileStamp::from(const struct stat& st) {
  return FileStamp{st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                   qint64(st.st_ino)};
}
