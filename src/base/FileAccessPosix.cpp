// The file-access seam on POSIX systems: open, pread and fstat.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/FileAccess.h"
#include "base/PathHelpers.h"
#include "base/SystemFiles.h"
#include "base/TextFind.h"

namespace {

FileStamp stampOf(const struct stat& st) {
  FileStamp s;
  s.size = st.st_size;
  s.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  s.inode = static_cast<qint64>(st.st_ino);
  s.device = static_cast<qint64>(st.st_dev);
  return s;
}

Failure systemFailure() {
  return Failure(QString::fromLocal8Bit(std::strerror(errno)));
}

// A regular file, read with pread.
class RegularFile : public OpenedFile {
 public:
  RegularFile(int fd, const struct stat& opened) : m_fd(fd), m_opened(stampOf(opened)) {}
  ~RegularFile() override { ::close(m_fd); }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  FileStamp stamp() override {
    // The first ask is answered by the look opening took: nothing was read in between.
    if (m_opened) return *std::exchange(m_opened, std::nullopt);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) throw systemFailure();
    return stampOf(st);
  }

  qint64 readAt(qint64 offset, char* into, qint64 size) override {
    qint64 done = 0;
    while (done < size) {
      const ssize_t n = ::pread(m_fd, into + done, static_cast<size_t>(size - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw systemFailure();
      if (n == 0) break;
      done += n;
    }
    return done;
  }

 private:
  int m_fd;
  std::optional<FileStamp> m_opened;
};

// An open file descriptor until it is handed over.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

QByteArray readToEnd(int fd, qint64 limit) {
  // Pipes hand over at most this much per read.
  constexpr qint64 chunk = qint64(64) << 10;
  QByteArray bytes;
  while (true) {
    const qsizetype filled = bytes.size();
    if (filled > limit) throw heldFileTooLarge(limit);
    bytes.resize(filled + chunk);
    const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(chunk));
    if (n < 0 && errno == EINTR) {
      bytes.resize(filled);
      continue;
    }
    if (n < 0) throw systemFailure();
    bytes.resize(filled + n);
    if (n == 0) return bytes;
  }
}

int openForReading(const QByteArray& native, int flags) {
  int fd;
  do fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | flags);
  while (fd < 0 && errno == EINTR);
  return fd;
}

class SystemFiles : public FileAccess {
 public:
  explicit SystemFiles(qint64 heldLimit) : m_heldLimit(heldLimit) {}

  std::unique_ptr<OpenedFile> open(const QString& path) override {
    // The system calls themselves: this runs once per file of a search, and a
    // QFile adds a look-up on opening and a copy through its buffer.
    const QByteArray native = encodedName(path);
    Descriptor file;
    if (!path.isEmpty() && !path.contains(QChar(u'\0'))) {
      // Opened without waiting: a named pipe that no program writes to would
      // hold the open until one does. A file another program holds a lease
      // on refuses such an open; it is opened again the usual way, which
      // waits until the lease is given up.
      file.fd = openForReading(native, O_NONBLOCK);
      if (file.fd < 0 && errno == EWOULDBLOCK) file.fd = openForReading(native, 0);
    }
    struct stat st {};
    if (file.fd < 0) {
      // Asking whether it exists only when it cannot be opened saves a look-up per file.
      const bool exists = !path.isEmpty() && ::stat(native.constData(), &st) == 0;
      throw Failure(exists ? QStringLiteral("Permission denied") : QStringLiteral("File not found"));
    }
    if (::fstat(file.fd, &st) != 0) throw systemFailure();
    if (S_ISDIR(st.st_mode)) throw Failure(QStringLiteral("Permission denied"));
    // Reads wait again: for the data of a pipe's writer (a pipe without one ends at once).
    if (::fcntl(file.fd, F_SETFL, 0) != 0) throw systemFailure();
    if (S_ISREG(st.st_mode)) return std::make_unique<RegularFile>(file.release(), st);
    return heldFile(readToEnd(file.fd, m_heldLimit));
  }

 private:
  qint64 m_heldLimit;
};

// The status of the file at a path, links followed or not. A path in ASCII
// of the usual length, as most are, is narrowed on the stack: a look costs
// no buffer of its own.
int statusOf(const QString& path, struct stat& st, bool followLinks) {
  char narrow[1024];
  const char* native = narrow;
  QByteArray encoded;
  if (path.size() < qsizetype(sizeof narrow) && isAsciiText(path)) {
    for (qsizetype i = 0; i < path.size(); ++i) narrow[i] = static_cast<char>(path[i].unicode());
    narrow[path.size()] = '\0';
  } else {
    encoded = encodedName(path);
    native = encoded.constData();
  }
  return followLinks ? ::stat(native, &st) : ::lstat(native, &st);
}

}  // namespace

std::optional<FileStamp> regularFileStamp(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || statusOf(path, st, true) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return stampOf(st);
}

PathLook lookAtPath(const QString& path) {
  struct stat st {};
  PathLook look;
  if (path.isEmpty() || statusOf(path, st, false) != 0) return look;
  look.kind = S_ISLNK(st.st_mode)   ? PathLook::Kind::Link
              : S_ISREG(st.st_mode) ? PathLook::Kind::RegularFile
                                    : PathLook::Kind::Other;
  if (look.kind == PathLook::Kind::RegularFile) look.stamp = stampOf(st);
  return look;
}

std::unique_ptr<FileAccess> platformFiles(qint64 heldLimit) {
  return std::make_unique<SystemFiles>(heldLimit);
}
