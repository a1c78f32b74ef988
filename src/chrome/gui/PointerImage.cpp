#include "chrome/gui/PointerImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include "base/Failure.h"
#include "chrome/CursorFile.h"

namespace {
// Largest cursor file read: a 256 x 256 true-colour cursor with its mask is
// about 270 KB; anything much bigger is not a pointer.
constexpr qint64 maxCursorBytes = 1024 * 1024;
}  // namespace

QCursor loadPointerImage(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw Failure(file.errorString());
  if (file.size() > maxCursorBytes) throw Failure(QStringLiteral("Invalid picture"));
  const QByteArray bytes = file.readAll();
  const CursorFileHeader header = CursorFile::parseHeader(bytes);

  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "cur");
  const QImage image = reader.read();
  if (image.isNull()) throw Failure(QStringLiteral("Invalid picture"));
  const QPoint hot(qBound(0, header.hotSpot.x(), image.width() - 1),
                   qBound(0, header.hotSpot.y(), image.height() - 1));
  return QCursor(QPixmap::fromImage(image), hot.x(), hot.y());
}
