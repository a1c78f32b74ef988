/*
 * Fills a folder with numbered copies of given files and leaves a recipe beside them, which a
 * later call compares to decide whether the copies can stay.
 */
#include "RealDecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
// What the copies in a folder were made from, so that they are made once.
QString recipeOf(int copies, const QFileInfoList& files) {
  // Paths and sizes stand for the files; their contents are not read.
  QString recipe = QStringLiteral("%1\n").arg(copies);
  for (const QFileInfo& f : files)
    recipe += QStringLiteral("%1 %2\n").arg(f.absoluteFilePath()).arg(f.size());
  return recipe;
}

QStringList copiesIn(const QString& dir) {
  QStringList out;
  for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files, QDir::Name))
    if (f.fileName() != QStringLiteral("recipe.txt")) out << f.absoluteFilePath();
  return out;
}
}  // namespace

int copiesFor(int files, int count) {
  // Rounds up: 100 files wanted from a folder of 30 take 4 copies, which makes 120.
  return count > 0 ? std::max(1, (files + count - 1) / count) : 0;
}

QStringList replicateRealDecks(const QFileInfoList& files, int copies, const QString& dir) {
  if (files.isEmpty() || copies < 1) return {};
  const QString recipe = recipeOf(copies, files);
  QFile recipeFile(dir + QStringLiteral("/recipe.txt"));
  if (recipeFile.open(QIODevice::ReadOnly) && QString::fromUtf8(recipeFile.readAll()) == recipe)
    return copiesIn(dir);
  // An open QFile cannot be opened again, and it is needed for writing below.
  recipeFile.close();
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  for (int c = 0; c < copies; ++c)
    for (const QFileInfo& f : files)
      QFile::copy(f.absoluteFilePath(),
                  QStringLiteral("%1/%2-%3").arg(dir).arg(c, 3, 10, QLatin1Char('0')).arg(f.fileName()));
  // Written last, so a run broken off while copying leaves no recipe and the next one starts over.
  if (recipeFile.open(QIODevice::WriteOnly)) recipeFile.write(recipe.toUtf8());
  return copiesIn(dir);
}
