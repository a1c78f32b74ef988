/*
 * Supplies the shared file access and the in-memory file that stands in for pipes and devices,
 * whose bytes are read once and then served at any offset.
 */
#include "base/FileAccess.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/SizeText.h"
#include "base/SystemFiles.h"

namespace {

// A pipe or a device: what it gave when opened.
class HeldFile : public OpenedFile {
 public:
  explicit HeldFile(QByteArray bytes) : m_bytes(std::move(bytes)) {}
  FileStamp stamp() override {
    FileStamp s;
    // Only the size is filled in; the times and ids stay 0, so two stamps of one held file are
    // equal.
    s.size = m_bytes.size();
    return s;
  }
  qint64 readAt(qint64 offset, char* into, qint64 size) override {
    if (offset < 0 || offset >= m_bytes.size()) return 0;
    // Cut to what is left: 4 bytes asked at offset 8 of 10 give 2.
    const qint64 n = std::min(size, m_bytes.size() - offset);
    std::memcpy(into, m_bytes.constData() + offset, static_cast<size_t>(n));
    return n;
  }

 private:
  QByteArray m_bytes;
};

}  // namespace

std::unique_ptr<OpenedFile> heldFile(QByteArray bytes) {
  return std::make_unique<HeldFile>(std::move(bytes));
}

Failure heldFileTooLarge(qint64 limit) {
  return Failure(QStringLiteral("The file is not a regular file and gives more than %1, more than is read "
                                "from a pipe or a device")
                     .arg(sizeText(limit)));
}

FileAccess& systemFiles() {
  // Built on the first call and shared by all later ones.
  static const std::unique_ptr<FileAccess> files = platformFiles(heldFileLimit);
  return *files;
}

std::unique_ptr<FileAccess> systemFilesHoldingAtMost(qint64 bytes) {
  return platformFiles(bytes);
}
