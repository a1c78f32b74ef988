#pragma once

#include <QString>

// Files that hold the text of the user's decks, kept to the user
// (PrivateFilesPosix.cpp, PrivateFilesWindows.cpp).

// Makes the folder (and those above it) and lets only its owner enter it; on
// Windows a folder in the user's profile already is the user's alone. False
// when it cannot be made.
bool makePrivateFolder(const QString& folder);
// Makes a new empty file that only its owner may read or write; false when
// something is at the path already or it cannot be made.
bool createPrivateFile(const QString& path);
// Gives the file at `existing` the further name `name` unless something has
// that name already (which then stays as it is); false when it did not.
bool linkIfAbsent(const QString& existing, const QString& name);
