#include "app/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#include "InstallLayout.h"

QString programFolderFor(const QString& executableFolder) {
  // In the system's form, as the paths of the sample decks are shown.
  if (QFileInfo(executableFolder + QStringLiteral("/Samples")).isDir())
    return QDir::toNativeSeparators(executableFolder);
  const QString dataFolder = QDir::cleanPath(executableFolder + QLatin1Char('/') +
                                             QString::fromUtf8(InstallLayout::dataFolderFromPrograms));
  return QDir::toNativeSeparators(QFileInfo(dataFolder).isDir() ? dataFolder : executableFolder);
}
