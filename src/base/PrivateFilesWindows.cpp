/*
 * Leaves folder permissions as inherited, and lets the system refuse file names already taken.
 */
#include <windows.h>

#include <QDir>

#include "base/PrivateFiles.h"
#include "base/WindowsPaths.h"

bool makePrivateFolder(const QString& folder) {
  return QDir().mkpath(folder);
}

bool createPrivateFile(const QString& path) {
  // CREATE_NEW fails on an existing file instead of emptying it.
  const HANDLE file = ::CreateFileW(windowsPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

bool linkIfAbsent(const QString& existing, const QString& name) {
  // The new name comes first here, the reverse of POSIX link.
  return ::CreateHardLinkW(windowsPath(name).c_str(), windowsPath(existing).c_str(), nullptr) != 0;
}
