#pragma once

#include <QByteArray>
#include <QtEndian>
#include <initializer_list>

// Record fields as the .ppt format stores them: little-endian 16- and 32-bit values.
template <typename T>
QByteArray littleEndianBytes(std::initializer_list<T> values) {
  QByteArray out;
  for (T v : values) {
    char b[sizeof(T)];
    qToLittleEndian(v, b);
    out.append(b, sizeof(T));
  }
  return out;
}
inline QByteArray u16s(std::initializer_list<quint16> values) {
  return littleEndianBytes(values);
}
inline QByteArray u32s(std::initializer_list<quint32> values) {
  return littleEndianBytes(values);
}
