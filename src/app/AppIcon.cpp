#include "app/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
QPixmap drawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);

  // The slide: a white page with a coloured title bar and lines of text.
  p.setPen(QPen(QColor(0x30, 0x3a, 0x4a), 2.5));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(4, 8, 46, 36), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xd9, 0x5b, 0x2b));
  p.drawRect(QRectF(5.25, 9.25, 43.5, 8));
  p.setBrush(QColor(0x8a, 0x94, 0xa6));
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(10, 22 + i * 6, i == 2 ? 20 : 32, 2.5));

  // The magnifying glass over the lower right corner.
  p.setBrush(QColor(0xff, 0xff, 0xff, 170));
  p.setPen(QPen(QColor(0x1f, 0x5f, 0xaf), 5));
  p.drawEllipse(QPointF(40, 38), 12, 12);
  QPen handle(QColor(0x1f, 0x5f, 0xaf), 8, Qt::SolidLine, Qt::RoundCap);
  p.setPen(handle);
  p.drawLine(QPointF(49, 47), QPointF(59, 57));
  return pixmap;
}
}  // namespace

QIcon appIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(drawIcon(size));
  return icon;
}
