#pragma once

#include <QString>

// How this platform names files (PlatformPathsPosix.cpp, PlatformPathsWindows.cpp).

// Whether two names that differ only in letter case name the same file:
// they do on Windows, not on Linux.
Qt::CaseSensitivity fileNameCase();
// Where the last separator of a path is ('/', and on Windows also '\'); -1 when none.
qsizetype lastSeparatorIndex(const QString& path);
