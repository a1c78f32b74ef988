#include "readers/PresentationReader.h"

#include <vector>

#include "base/Failure.h"

namespace {
bool startsWith(QByteArrayView bytes, QByteArrayView magic) {
  return bytes.size() >= magic.size() && bytes.first(magic.size()) == magic;
}
}  // namespace

Deck readPresentationBytes(const ByteSource& file, ReadDetail detail) {
  static constexpr char zipMagic[] = "PK\x03\x04";
  static constexpr char ole2Magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  // Enough of the start to tell the kinds apart.
  constexpr qint64 headSize = 38;
  QByteArray scratch;
  const QByteArrayView head = file.read(0, headSize, scratch);
  if (startsWith(head, QByteArrayView(zipMagic, 4))) {
    // OpenDocument packages name their type in a leading "mimetype" entry.
    if (head.size() == headSize && file.size() > headSize && head.sliced(30, 8) == QByteArrayView("mimetype"))
      return readOdfPresentation(file, detail);
    return readOoxmlPresentation(file, detail);
  }
  // Also a password-protected .pptx: an OLE2 file holding the encrypted package.
  if (startsWith(head, QByteArrayView(ole2Magic, 8))) return readBinaryPresentation(file, detail);
  throw Failure(QStringLiteral("The file is not a presentation"));
}

Deck readPresentationFile(const QString& path, ReadDetail detail, FileAccess& files) {
  const std::unique_ptr<OpenedFile> file = files.open(path);
  const FileStamp opened = file->stamp();
  if (opened.size <= 0) throw Failure(QStringLiteral("The file is empty"));
  // Another program may write the file while it is read: what was read then
  // may mix two versions, and is not given out.
  const auto unchanged = [&] { return file->stamp() == opened; };
  try {
    if (opened.size > readWholeUpTo) {
      Deck deck = readPresentationBytes(ByteSource(*file, opened.size), detail);
      if (!unchanged()) throw fileChangedWhileRead();
      return deck;
    }
    // Read into a buffer each thread keeps: a deck holds nothing of the
    // file's bytes, and fresh memory for every file costs page faults. (Only
    // files up to readWholeUpTo come here, so the buffer stays small.)
    thread_local std::vector<char> buffer;
    if (buffer.size() < static_cast<size_t>(opened.size)) buffer.resize(static_cast<size_t>(opened.size));
    // Less than the file held when opened, or anything else now: it changed.
    if (file->readAt(0, buffer.data(), opened.size) != opened.size || !unchanged())
      throw fileChangedWhileRead();
    return readPresentationBytes(QByteArrayView(buffer.data(), opened.size), detail);
  } catch (const Failure&) {
    // A file cut short or rewritten while it was read fails as a damaged one would; say why.
    if (!unchanged()) throw fileChangedWhileRead();
    throw;
  }
}
