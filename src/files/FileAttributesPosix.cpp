/*
 * Builds the attribute bits from one lstat, a second stat for links, and the last part of the
 * path; nameCanBeHidden makes the same dot test on a bare name without touching the disk.
 */
#include <sys/stat.h>

#include <QFile>

#include "base/Failure.h"
#include "files/FileAttributes.h"

int fileAttributes(const QString& path) {
  // An embedded NUL would end the C string early, so lstat would look at a different, shorter
  // path.
  if (path.isEmpty() || path.contains(QChar(u'\0'))) throw Failure(QStringLiteral("File not found"));
  const QByteArray native = QFile::encodeName(path);
  struct stat link {};
  if (::lstat(native.constData(), &link) != 0) throw Failure(QStringLiteral("File not found"));
  struct stat target = link;
  const bool isLink = S_ISLNK(link.st_mode);
  // A link reports what it points to, plus the reparse bit; a dangling one only the bit.
  const bool resolved = !isLink || ::stat(native.constData(), &target) == 0;

  int attributes = 0;
  if (isLink) attributes |= FileAttribute::ReparsePoint;
  if (resolved) {
    if (S_ISDIR(target.st_mode)) attributes |= FileAttribute::Folder;
    // A link to a file gets no archive bit: a dot-named one with a writable target gives 1026, not
    // 34.
    if (S_ISREG(target.st_mode) && !isLink) attributes |= FileAttribute::Archive;
    if ((target.st_mode & S_IWUSR) == 0) attributes |= FileAttribute::ReadOnly;
  }
  // Trailing slashes would leave an empty name: "/a/.b/" yields ".b", hidden; "/" yields an empty
  // name, not hidden.
  QString name = path;
  while (name.size() > 1 && name.endsWith(QLatin1Char('/'))) name.chop(1);
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.startsWith(QLatin1Char('.'))) attributes |= FileAttribute::Hidden;
  return attributes;
}

bool nameCanBeHidden(const QString& name) {
  return name.startsWith(QLatin1Char('.'));
}
