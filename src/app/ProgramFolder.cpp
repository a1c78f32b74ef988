/*
 * Picks the folder for companion files by testing which one exists on disk, Samples/ beside the
 * executable first.
 */
#include "app/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#include "InstallLayout.h"

QString programFolderFor(const QString& executableFolder) {
  if (QFileInfo(executableFolder + QStringLiteral("/Samples")).isDir()) return executableFolder;
  // cleanPath resolves any ".." steps, so the returned path is plain.
  const QString dataFolder = QDir::cleanPath(executableFolder + QLatin1Char('/') +
                                             QString::fromUtf8(InstallLayout::dataFolderFromPrograms));
  return QFileInfo(dataFolder).isDir() ? dataFolder : executableFolder;
}
