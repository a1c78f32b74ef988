// The file-access seam on Windows: a handle that lets other programs keep
// reading, writing and renaming the file, read at positions with ReadFile
// and an OVERLAPPED offset; stamps from GetFileInformationByHandle.
#include <windows.h>

#include <QByteArray>
#include <algorithm>
#include <utility>

#include "base/FileAccess.h"
#include "base/SystemFiles.h"
#include "base/WindowsPaths.h"

namespace {

// FILETIME counts 100 ns from 1601; stamps count nanoseconds from 1970.
qint64 nanosecondsOf(const FILETIME& time) {
  constexpr qint64 from1601To1970 = 116444736000000000;
  const qint64 ticks = (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - from1601To1970) * 100;
}

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp s;
  s.size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  s.modified = nanosecondsOf(info.ftLastWriteTime);
  s.changed = nanosecondsOf(info.ftCreationTime);
  s.inode = (qint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  s.device = info.dwVolumeSerialNumber;
  return s;
}

// What a failed open or read says: the plain descriptions the rest of the
// program gives, and for a file another program keeps to itself a sentence
// that says so.
Failure failureOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return Failure(QStringLiteral("File not found"));
    case ERROR_ACCESS_DENIED:
      return Failure(QStringLiteral("Permission denied"));
    case ERROR_SHARING_VIOLATION:
      return Failure(
          QStringLiteral("The file is open in another program that lets no other program read it"));
    case ERROR_LOCK_VIOLATION:
      return Failure(QStringLiteral("Another program has locked part of the file"));
    default:
      return Failure(windowsErrorText(error));
  }
}

// A handle until it is handed over.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h != INVALID_HANDLE_VALUE; }
  HANDLE release() { return std::exchange(h, INVALID_HANDLE_VALUE); }
};

// Shared for reading, writing and deleting: a deck open in a presentation
// program is read when that program allows it.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openHandle(const QString& path, DWORD access, DWORD flags) {
  return ::CreateFileW(windowsPath(path).c_str(), access, shareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

class RegularFile : public OpenedFile {
 public:
  RegularFile(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& opened)
      : m_handle(handle), m_opened(stampOf(opened)) {}

  FileStamp stamp() override {
    if (m_opened) return *std::exchange(m_opened, std::nullopt);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(m_handle.h, &info)) throw failureOf(::GetLastError());
    return stampOf(info);
  }

  qint64 readAt(qint64 offset, char* into, qint64 size) override {
    qint64 done = 0;
    while (done < size) {
      OVERLAPPED at{};
      const qint64 from = offset + done;
      at.Offset = static_cast<DWORD>(from);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
      constexpr qint64 most = qint64(1) << 30;
      const DWORD ask = static_cast<DWORD>(std::min(size - done, most));
      DWORD n = 0;
      if (!::ReadFile(m_handle.h, into + done, ask, &n, &at)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        throw failureOf(error);
      }
      if (n == 0) break;
      done += n;
    }
    return done;
  }

 private:
  Handle m_handle;
  std::optional<FileStamp> m_opened;
};

QByteArray readToEnd(HANDLE handle, qint64 limit) {
  constexpr qint64 chunk = qint64(64) << 10;
  QByteArray bytes;
  while (true) {
    const qsizetype filled = bytes.size();
    if (filled > limit) throw heldFileTooLarge(limit);
    bytes.resize(filled + chunk);
    DWORD n = 0;
    if (!::ReadFile(handle, bytes.data() + filled, static_cast<DWORD>(chunk), &n, nullptr)) {
      const DWORD error = ::GetLastError();
      bytes.resize(filled);
      // A pipe whose writer has gone has simply ended.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return bytes;
      throw failureOf(error);
    }
    bytes.resize(filled + n);
    if (n == 0) return bytes;
  }
}

class SystemFiles : public FileAccess {
 public:
  explicit SystemFiles(qint64 heldLimit) : m_heldLimit(heldLimit) {}

  std::unique_ptr<OpenedFile> open(const QString& path) override {
    if (path.isEmpty() || path.contains(QChar(u'\0'))) throw Failure(QStringLiteral("File not found"));
    // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS: it is
    // "Permission denied", as on Linux.
    Handle file(openHandle(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL));
    if (!file.valid()) throw failureOf(::GetLastError());
    if (::GetFileType(file.h) != FILE_TYPE_DISK) return heldFile(readToEnd(file.h, m_heldLimit));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.h, &info)) throw failureOf(::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw Failure(QStringLiteral("Permission denied"));
    return std::make_unique<RegularFile>(file.release(), info);
  }

 private:
  qint64 m_heldLimit;
};

// The information of what a path names; a final reparse point (a symbolic
// link, a junction) is followed unless `followLinks` is false.
std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(const QString& path, bool followLinks) {
  if (path.isEmpty() || path.contains(QChar(u'\0'))) return std::nullopt;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const Handle file(openHandle(path, FILE_READ_ATTRIBUTES, flags));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || ::GetFileType(file.h) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(file.h, &info))
    return std::nullopt;
  return info;
}

}  // namespace

std::optional<FileStamp> regularFileStamp(const QString& path) {
  const auto info = informationOf(path, true);
  if (!info || (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return stampOf(*info);
}

PathLook lookAtPath(const QString& path) {
  PathLook look;
  const auto info = informationOf(path, false);
  if (!info) {
    // A device or a pipe by name exists but is no regular file.
    if (!path.isEmpty() && ::GetFileAttributesW(windowsPath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
      look.kind = PathLook::Kind::Other;
    return look;
  }
  if (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    look.kind = PathLook::Kind::Link;
  else if (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    look.kind = PathLook::Kind::Other;
  else
    look.kind = PathLook::Kind::RegularFile;
  if (look.kind == PathLook::Kind::RegularFile) look.stamp = stampOf(*info);
  return look;
}

std::unique_ptr<FileAccess> platformFiles(qint64 heldLimit) {
  return std::make_unique<SystemFiles>(heldLimit);
}
