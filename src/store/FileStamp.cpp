#include "store/FileStamp.h"

#include <sys/stat.h>

#include <QFile>

bool FileStamp::of(const QString& path, FileStamp& stamp) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  stamp.size = st.st_size;
  stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.inode = qint64(st.st_ino);
  return true;
}
