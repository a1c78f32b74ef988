#include "readers/ByteSource.h"

#include <algorithm>
#include <cstring>

#include "base/FileAccess.h"

namespace {
// The part of [offset, offset + length) inside a source of `size` bytes, as a length.
qint64 lengthInside(qint64 offset, qint64 length, qint64 size) {
  if (offset < 0 || length <= 0 || offset >= size) return 0;
  return std::min(length, size - offset);
}
}  // namespace

QByteArrayView ByteSource::read(qint64 offset, qint64 length, QByteArray& scratch) const {
  const qint64 n = lengthInside(offset, length, m_size);
  if (!m_file) return m_bytes.sliced(n ? offset : 0, n);
  scratch.resize(n);  // keeps the memory `scratch` has when that is enough
  copy(offset, n, scratch.data());
  return QByteArrayView(scratch.constData(), n);
}

qint64 ByteSource::copy(qint64 offset, qint64 length, char* into) const {
  const qint64 n = lengthInside(offset, length, m_size);
  if (!m_file) {
    if (n) std::memcpy(into, m_bytes.data() + offset, static_cast<size_t>(n));
    return n;
  }
  // Inside the size the file had when opened: less now means it was cut short.
  if (n && m_file->readAt(offset, into, n) != n) throw fileChangedWhileRead();
  return n;
}
