#include "host/DeckFingerprint.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

// Compiled in, so the programs need no library for it at run time.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

// The end of central directory record: its signature, and its size without a comment.
constexpr char endSignature[] = {'P', 'K', 5, 6};
constexpr qint64 endRecordBytes = 22;
constexpr qint64 longestComment = 0xFFFF;
constexpr qint64 maxDirectoryBytes = qint64(64) << 20;
constexpr qint64 maxWholeFileBytes = qint64(1) << 30;

QByteArray readAt(OpenedFile& file, qint64 offset, qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  bytes.resize(file.readAt(offset, bytes.data(), size));
  return bytes;
}

// The central directory and the record that ends it; empty when the file
// is no zip whose directory this can reach (zip64 is left out: decks of 4 GB).
QByteArray zipDirectory(OpenedFile& file, qint64 size) {
  // Most zips have no comment, and end with the record: its bytes alone are
  // read first, and the longest comment's worth only when it is not there.
  for (const qint64 reach : {endRecordBytes, endRecordBytes + longestComment}) {
    const qint64 tailBytes = std::min(size, reach);
    const QByteArray tail = readAt(file, size - tailBytes, tailBytes);
    for (qint64 at = tail.size() - endRecordBytes; at >= 0; --at) {
      if (std::memcmp(tail.constData() + at, endSignature, 4) != 0) continue;
      const auto* record = reinterpret_cast<const uchar*>(tail.constData() + at);
      const qint64 directoryBytes = qFromLittleEndian<quint32>(record + 12);
      const qint64 directoryAt = qFromLittleEndian<quint32>(record + 16);
      const qint64 recordAt = size - tailBytes + at;
      if (directoryBytes > maxDirectoryBytes || directoryAt + directoryBytes > recordAt) return {};
      const QByteArray directory = readAt(file, directoryAt, directoryBytes);
      if (directory.size() != directoryBytes) return {};
      return directory + tail.mid(at);
    }
    if (tailBytes == size) break;
  }
  return {};
}

// XXH3's 128-bit digest, fed piece by piece, given in its canonical
// (big-endian) bytes, the same on every machine.
class Digest {
 public:
  Digest() { XXH3_128bits_reset(&m_state); }
  void addData(QByteArrayView bytes) { XXH3_128bits_update(&m_state, bytes.data(), size_t(bytes.size())); }
  QByteArray result() const {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&m_state));
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
  }

 private:
  XXH3_state_t m_state;
};

}  // namespace

QByteArray deckFingerprint(const QString& path, const FileStamp& stamp, FileAccess& files) {
  try {
    const std::unique_ptr<OpenedFile> file = files.open(path);
    char magic[4] = {};
    const bool zip = file->readAt(0, magic, 4) == 4 && std::memcmp(magic, "PK\3\4", 4) == 0;
    Digest digest;
    char head[16];
    qToLittleEndian<qint64>(stamp.size, head);
    qToLittleEndian<qint64>(stamp.modified / 1000000000, head + 8);
    digest.addData(zip ? QByteArrayView("zip directory") : QByteArrayView("whole file"));
    digest.addData(QByteArrayView(head, sizeof head));
    if (zip) {
      const QByteArray directory = zipDirectory(*file, stamp.size);
      if (directory.isEmpty()) return {};
      digest.addData(directory);
    } else {
      if (stamp.size > maxWholeFileBytes) return {};
      QByteArray chunk(1 << 20, Qt::Uninitialized);
      qint64 read = 0;
      for (qint64 n; read < stamp.size && (n = file->readAt(read, chunk.data(), chunk.size())) > 0; read += n)
        digest.addData(QByteArrayView(chunk.constData(), n));
      if (read != stamp.size) return {};
    }
    return digest.result();
  } catch (...) {
    // Not readable now: found by nothing, and read as usual (which says why).
    return {};
  }
}
