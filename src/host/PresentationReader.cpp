#include "host/PresentationReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/Failure.h"

namespace {
// Files above this size are mapped rather than read whole.
constexpr qint64 mapFromBytes = qint64(4) << 20;

bool startsWith(QByteArrayView bytes, QByteArrayView magic) {
  return bytes.size() >= magic.size() && bytes.first(magic.size()) == magic;
}
}  // namespace

Deck readPresentationBytes(QByteArrayView bytes, ReadDetail detail) {
  static constexpr char zipMagic[] = "PK\x03\x04";
  static constexpr char ole2Magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  if (startsWith(bytes, QByteArrayView(zipMagic, 4))) {
    // OpenDocument packages name their type in a leading "mimetype" entry.
    if (bytes.size() > 38 && bytes.sliced(30, 8) == QByteArrayView("mimetype"))
      return readOdfPresentation(bytes, detail);
    return readOoxmlPresentation(bytes, detail);
  }
  // Also a password-protected .pptx: an OLE2 file holding the encrypted package.
  if (startsWith(bytes, QByteArrayView(ole2Magic, 8))) return readBinaryPresentation(bytes, detail);
  throw Failure(QStringLiteral("The file is not a presentation"));
}

namespace {
// An open file descriptor, closed when done.
struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// A mapping of a whole file, unmapped when done.
struct Mapping {
  void* at = MAP_FAILED;
  size_t size = 0;
  ~Mapping() {
    if (at != MAP_FAILED) ::munmap(at, size);
  }
};
}  // namespace

Deck readPresentationFile(const QString& path, ReadDetail detail) {
  // The system calls themselves: this runs once per file of a search, and a
  // QFile adds a look-up on opening and a copy through its buffer.
  const QByteArray native = QFile::encodeName(path);
  FileHandle file;
  if (!path.isEmpty() && !path.contains(QChar(u'\0'))) {
    do file.fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    while (file.fd < 0 && errno == EINTR);
  }
  struct stat st {};
  if (file.fd < 0) {
    // Asking whether it exists only when it cannot be opened saves a look-up per file.
    const bool exists = !path.isEmpty() && ::stat(native.constData(), &st) == 0;
    throw Failure(exists ? QStringLiteral("Permission denied") : QStringLiteral("File not found"));
  }
  if (::fstat(file.fd, &st) != 0) throw Failure(QString::fromLocal8Bit(std::strerror(errno)));
  if (S_ISDIR(st.st_mode)) throw Failure(QStringLiteral("Permission denied"));
  const qint64 size = st.st_size;
  if (size <= 0) throw Failure(QStringLiteral("The file is empty"));
  // Large files are mapped, so that the media they mostly hold are never read
  // from disk; small ones are read, which costs less than mapping and unmapping.
  if (size > mapFromBytes && S_ISREG(st.st_mode)) {
    Mapping mapping;
    mapping.size = static_cast<size_t>(size);
    mapping.at = ::mmap(nullptr, mapping.size, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (mapping.at != MAP_FAILED)
      return readPresentationBytes(QByteArrayView(static_cast<const char*>(mapping.at), size), detail);
  }
  // Read into a buffer each thread keeps: a deck holds nothing of the file's
  // bytes, and fresh memory for every file costs page faults. (Only files
  // below the mapping size come here, so the buffer stays small.) A regular
  // file is read to the size it had when opened, without asking once more
  // whether it ends there; anything else to its end.
  thread_local std::vector<char> buffer;
  struct Release {
    ~Release() {
      // One that had to hold a large file (one that could not be mapped) is not kept.
      if (buffer.size() > 2 * static_cast<size_t>(mapFromBytes)) std::vector<char>().swap(buffer);
    }
  } release;
  if (buffer.size() < static_cast<size_t>(size) + 1) buffer.resize(static_cast<size_t>(size) + 1);
  size_t filled = 0;
  while (true) {
    if (filled == buffer.size()) buffer.resize(buffer.size() * 2);
    const ssize_t n = ::read(file.fd, buffer.data() + filled, buffer.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure(QString::fromLocal8Bit(std::strerror(errno)));
    if (n == 0) break;
    filled += static_cast<size_t>(n);
    if (S_ISREG(st.st_mode) && filled == static_cast<size_t>(size)) break;
  }
  return readPresentationBytes(QByteArrayView(buffer.data(), static_cast<qsizetype>(filled)), detail);
}
