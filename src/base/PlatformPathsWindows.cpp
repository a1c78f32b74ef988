#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "base/PlatformPaths.h"
#include "base/WindowsPaths.h"

Qt::CaseSensitivity fileNameCase() {
  return Qt::CaseInsensitive;
}

qsizetype lastSeparatorIndex(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString withCurrentDrive(const QString& path) {
  const auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\'; };
  if (path.isEmpty() || !isSeparator(path[0]) || (path.size() > 1 && isSeparator(path[1]))) return path;
  // The root of the current folder's drive or share: "C:\" or "\\server\share\".
  wchar_t root[MAX_PATH];
  const DWORD n = ::GetFullPathNameW(L"\\", MAX_PATH, root, nullptr);
  if (n == 0 || n >= MAX_PATH) return path;
  return QString::fromWCharArray(root, int(n)).chopped(1) + path;
}

std::wstring windowsPath(const QString& path) {
  QString native = QDir::toNativeSeparators(path);
  constexpr qsizetype longFrom = 248;
  // A path that already carries either prefix is left alone, since a second one would break it.
  if (native.size() >= longFrom && !native.startsWith(QLatin1String("\\\\?\\")) &&
      !native.startsWith(QLatin1String("\\\\.\\"))) {
    // The prefix turns off the system's own tidying: it is done here.
    native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // \\server\share becomes \\?\UNC\server\share: mid(2) drops the leading pair that the prefix
    // replaces.
    if (native.startsWith(QLatin1String("\\\\")))
      native = QLatin1String("\\\\?\\UNC\\") + native.mid(2);
    else
      native = QLatin1String("\\\\?\\") + native;
  }
  return native.toStdWString();
}

QString windowsErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // Copied out before the system's buffer is freed; trimmed because system messages end in a line
  // break.
  QString description =
      n ? QString::fromWCharArray(text, n).trimmed() : QStringLiteral("Error %1").arg(error);
  if (text) ::LocalFree(text);
  return description;
}
