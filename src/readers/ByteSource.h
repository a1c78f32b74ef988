#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

class OpenedFile;

// The bytes of one presentation file as a reader takes them: all of them in
// memory, or an open file read at the positions the reader asks for, so that
// a large file's media are never read.
class ByteSource {
 public:
  // Bytes in memory, which must outlive the source. Implicit, so that a
  // reader is handed bytes as they are.
  ByteSource(QByteArrayView bytes) : m_bytes(bytes), m_size(bytes.size()) {}
  ByteSource(const QByteArray& bytes) : ByteSource(QByteArrayView(bytes)) {}
  // An open file of `size` bytes (its size when opened), which must outlive the source.
  ByteSource(OpenedFile& file, qint64 size) : m_file(&file), m_size(size) {}

  qint64 size() const { return m_size; }
  bool inMemory() const { return !m_file; }
  // All the bytes, when they are in memory.
  QByteArrayView memory() const { return m_bytes; }

  // The `length` bytes from `offset`, fewer where the source ends: a view of
  // the bytes in memory, or of the bytes read from the file into `scratch`
  // (valid while `scratch` is not changed). Throws Failure when the file can
  // no longer be read, or has become shorter than it was when opened.
  QByteArrayView read(qint64 offset, qint64 length, QByteArray& scratch) const;
  // The same bytes copied to `into`, which has room for them; how many.
  qint64 copy(qint64 offset, qint64 length, char* into) const;

 private:
  QByteArrayView m_bytes;
  OpenedFile* m_file = nullptr;
  qint64 m_size = 0;
};
