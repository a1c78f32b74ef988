#include "chrome/SkinFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "base/Failure.h"

namespace {
// Largest skin read: style sheets are a few kilobytes; a bigger file is not a
// skin, and reading it whole would only slow the start-up down.
constexpr qint64 maxSkinBytes = 4 * 1024 * 1024;
}  // namespace

namespace SkinFile {

QString pathIn(const QString& programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("x/o.cjs"));
}

bool isPresent(const QString& path) {
  const QFileInfo info(path);
  // Hidden files do not count either; on Linux those are the dot-names.
  return info.isFile() && !info.fileName().startsWith(QLatin1Char('.'));
}

QString read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw Failure(file.errorString());
  if (file.size() > maxSkinBytes) throw Failure(QStringLiteral("Skin file too large"));
  const QByteArray bytes = file.read(maxSkinBytes + 1);
  if (file.error() != QFileDevice::NoError) throw Failure(file.errorString());
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) throw Failure(QStringLiteral("Skin file is not UTF-8 text"));
  return text;
}

}  // namespace SkinFile
