#include "search/host/PresentationReader.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <QFile>
#include <mutex>

#include "app/Failure.h"

namespace {
bool startsWith(QByteArrayView bytes, QByteArrayView magic) {
  return bytes.size() >= magic.size() && bytes.first(magic.size()) == magic;
}

// A password-protected .pptx is an OLE2 compound file holding the encrypted
// package in a stream of this name (next to its encryption info).
bool isEncryptedPackage(QByteArrayView bytes) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { gsf_init(); });
  GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), FALSE);
  if (!input) return false;
  bool encrypted = false;
  if (GsfInfile* ole = gsf_infile_msole_new(input, nullptr)) {
    if (GsfInput* stream = gsf_infile_child_by_name(ole, "EncryptedPackage")) {
      encrypted = true;
      g_object_unref(stream);
    }
    g_object_unref(ole);
  }
  g_object_unref(input);
  return encrypted;
}
}  // namespace

Deck readPresentationBytes(QByteArrayView bytes) {
  static constexpr char zipMagic[] = "PK\x03\x04";
  static constexpr char ole2Magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  if (startsWith(bytes, QByteArrayView(zipMagic, 4))) {
    // OpenDocument packages name their type in a leading "mimetype" entry.
    if (bytes.size() > 38 && bytes.sliced(30, 8) == QByteArrayView("mimetype"))
      return readOdfPresentation(bytes);
    return readOoxmlPresentation(bytes);
  }
  if (startsWith(bytes, QByteArrayView(ole2Magic, 8))) {
    if (isEncryptedPackage(bytes)) throw Failure(QStringLiteral("The presentation is password-protected"));
    return readBinaryPresentation(bytes);
  }
  throw Failure(QStringLiteral("The file is not a presentation"));
}

Deck readPresentationFile(const QString& path) {
  QFile file(path);
  if (!file.exists()) throw Failure(QStringLiteral("File not found"));
  if (!file.open(QIODevice::ReadOnly)) throw Failure(QStringLiteral("Permission denied"));
  if (file.size() == 0) throw Failure(QStringLiteral("The file is empty"));
  // Mapping avoids a copy of large decks whose media are never read.
  if (uchar* mapped = file.map(0, file.size())) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(mapped), file.size());
    return readPresentationBytes(bytes);
  }
  const QByteArray all = file.readAll();
  return readPresentationBytes(all);
}
