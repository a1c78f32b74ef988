#pragma once

#include <QByteArrayView>
#include <QtEndian>

// Integers stored least significant byte first, as the zip and compound-file
// formats store them. The caller has checked that the bytes are there.
inline quint16 u16(const char* p) {
  return qFromLittleEndian<quint16>(p);
}
inline quint32 u32(const char* p) {
  return qFromLittleEndian<quint32>(p);
}
inline qint16 i16(const char* p) {
  return qFromLittleEndian<qint16>(p);
}
inline qint32 i32(const char* p) {
  return qFromLittleEndian<qint32>(p);
}
// The same at a byte position in a buffer.
inline quint16 u16(QByteArrayView b, qsizetype at) {
  return u16(b.data() + at);
}
inline quint32 u32(QByteArrayView b, qsizetype at) {
  return u32(b.data() + at);
}
inline qint16 i16(QByteArrayView b, qsizetype at) {
  return i16(b.data() + at);
}
inline qint32 i32(QByteArrayView b, qsizetype at) {
  return i32(b.data() + at);
}
