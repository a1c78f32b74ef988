#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QtEndian>

// A Windows cursor file drawn here: Qt writes the picture as an icon, and the
// directory is then marked as a cursor with its hot spot.
inline QByteArray cursorFileBytes(int size, QPoint hotSpot) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.fillRect(QRect(size / 4, 0, size / 2, size), Qt::black);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "ico");
  auto* raw = reinterpret_cast<uchar*>(bytes.data());
  qToLittleEndian<quint16>(2, raw + 2);
  qToLittleEndian<quint16>(static_cast<quint16>(hotSpot.x()), raw + 10);
  qToLittleEndian<quint16>(static_cast<quint16>(hotSpot.y()), raw + 12);
  return bytes;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
