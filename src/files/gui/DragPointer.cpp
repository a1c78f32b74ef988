/*
 * Builds a cursor from an image file, its hot spot at the picture's centre since none is given.
 */
#include "files/gui/DragPointer.h"

#include <QFileInfo>
#include <QPixmap>

std::optional<QCursor> loadDragPointer(const QString& programFolder) {
  const QString file = programFolder + QStringLiteral("/drag.ico");
  if (!QFileInfo(file).isFile()) return std::nullopt;
  const QPixmap image(file);
  if (image.isNull()) return std::nullopt;
  return QCursor(image);
}
