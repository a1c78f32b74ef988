#include "search/host/PresentationReader.h"

#include <QFile>

#include "app/Failure.h"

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
      return readOdfPresentation(bytes);
    return readOoxmlPresentation(bytes, detail);
  }
  // Also a password-protected .pptx: an OLE2 file holding the encrypted package.
  if (startsWith(bytes, QByteArrayView(ole2Magic, 8))) return readBinaryPresentation(bytes);
  throw Failure(QStringLiteral("The file is not a presentation"));
}

Deck readPresentationFile(const QString& path, ReadDetail detail) {
  QFile file(path);
  // Asking whether it exists only when it cannot be opened saves a look-up per file.
  if (!file.open(QIODevice::ReadOnly))
    throw Failure(file.exists() ? QStringLiteral("Permission denied") : QStringLiteral("File not found"));
  if (file.size() == 0) throw Failure(QStringLiteral("The file is empty"));
  // Large files are mapped, so that the media they mostly hold are never read
  // from disk; small ones are read, which costs less than mapping and unmapping.
  if (file.size() > mapFromBytes) {
    if (uchar* mapped = file.map(0, file.size())) {
      const QByteArrayView bytes(reinterpret_cast<const char*>(mapped), file.size());
      return readPresentationBytes(bytes, detail);
    }
  }
  const QByteArray all = file.readAll();
  return readPresentationBytes(all, detail);
}
