#pragma once

#include <QByteArray>
#include <QtEndian>
#include <initializer_list>

// Record fields as the .ppt format stores them: little-endian 16- and 32-bit values.
inline QByteArray u16s(std::initializer_list<quint16> values) {
  QByteArray out;
  for (quint16 v : values) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
  }
  return out;
}
inline QByteArray u32s(std::initializer_list<quint32> values) {
  QByteArray out;
  for (quint32 v : values) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
  }
  return out;
}
