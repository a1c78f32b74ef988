#pragma once

#include <QString>

// The optional window skin: the file x/o.cjs in the program folder, a Qt
// style sheet. Only an ordinary file counts; a folder of that name does not.
namespace SkinFile {
QString pathIn(const QString& programFolder);
bool isPresent(const QString& path);
// The style sheet text (UTF-8); throws Failure when it cannot be read.
QString read(const QString& path);
}  // namespace SkinFile
