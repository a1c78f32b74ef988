#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Builds files and folders below a temporary folder for the walk tests.
struct FileTree {
  QTemporaryDir dir;
  QStringList locked;  // folders made unreadable, opened again before removal

  ~FileTree() {
    for (const QString& path : locked) ::chmod(QFile::encodeName(path).constData(), 0755);
  }
  QString root() const { return dir.path(); }
  QString path(const QString& relative) const { return dir.filePath(relative); }
  QString file(const QString& relative, const QByteArray& bytes = "x") const {
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return p;
  }
  QString folder(const QString& relative) const {
    QDir().mkpath(path(relative));
    return path(relative);
  }
  void link(const QString& target, const QString& relative) const { QFile::link(target, path(relative)); }
  // Makes a folder unreadable; false when permissions are not enforced (as root).
  bool lock(const QString& relative) {
    const QString p = path(relative);
    ::chmod(QFile::encodeName(p).constData(), 0);
    locked << p;
    return ::access(QFile::encodeName(p).constData(), R_OK) != 0;
  }
};

// The tree of the folder-scan checks: lock files, dot-files, an en dash in a
// folder name, an unreadable folder and a symbolic-link loop. Returns whether
// the unreadable folder is really unreadable.
inline bool buildScanTree(FileTree& t) {
  t.file("a.ppt");
  t.file("b.pptx");
  t.file("~$a.pptx");
  t.file(".hidden.ppt");  // a writable regular dot-file: hidden and archive only
  const QString readOnly = t.file(".readonly.ppt");
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  t.file("notes.txt");
  t.file(QStringLiteral("x \u2013 y/c.ppt"));
  t.file("locked/d.ppt");
  t.file("sub/e.ppt");
  t.file("sub/deeper/f.ppt");
  t.link(t.root(), "sub/loop");
  return t.lock("locked");
}

// Readable test failures for paths.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
