#include <windows.h>

#include "base/Failure.h"
#include "base/WindowsPaths.h"
#include "files/FileAttributes.h"

int fileAttributes(const QString& path) {
  if (path.isEmpty() || path.contains(QChar(u'\0'))) throw Failure(QStringLiteral("File not found"));
  const DWORD attributes = ::GetFileAttributesW(windowsPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) throw Failure(QStringLiteral("File not found"));
  // Only the bits the walk's rules name: a folder that is also, say, not
  // indexed is still exactly a hidden system folder.
  constexpr DWORD named = FileAttribute::ReadOnly | FileAttribute::Hidden | FileAttribute::System |
                          FileAttribute::Folder | FileAttribute::Archive | FileAttribute::ReparsePoint;
  return static_cast<int>(attributes & named);
}

bool nameCanBeHidden(const QString&) {
  return true;
}
