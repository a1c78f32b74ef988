#pragma once

#include <QString>

// How this platform names files (PlatformPathsPosix.cpp, PlatformPathsWindows.cpp).

// Whether two names that differ only in letter case name the same file:
// they do on Windows, not on Linux.
Qt::CaseSensitivity fileNameCase();
// Where the last separator of a path is ('/', and on Windows also '\'); -1 when none.
qsizetype lastSeparatorIndex(const QString& path);
// A path from the root of the current drive ("\Decks" on Windows) with that
// drive's name in front ("C:\Decks", or a share's "\\server\share\Decks");
// any other path, and every path on Linux, as it is. Normalised, a lone
// leading separator would become a network path's pair.
QString withCurrentDrive(const QString& path);
