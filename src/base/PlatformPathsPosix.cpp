#include "base/PlatformPaths.h"

Qt::CaseSensitivity fileNameCase() {
  return Qt::CaseSensitive;
}

qsizetype lastSeparatorIndex(const QString& path) {
  return path.lastIndexOf(QLatin1Char('/'));
}

QString withCurrentDrive(const QString& path) {
  return path;
}
