#pragma once

#include <QString>
#include <QStringList>

class Prompts;

// The folder machinery shared by the folder button, dropped folders and the
// sample files.
//
// Folder work lists hold folder paths that end in one '/' (a root chosen by
// the user ends in two; NormalizePath collapses that in the file paths built
// from it). Directory entries are taken in name order (case-insensitive, then
// by their bytes), so walks and listings come out the same on every run;
// Linux itself lists them in no defined order.

// Extends `folders`, level by level, with the qualifying folders below the
// folders in it: after the call it holds the starting folders, then every
// folder one level below them, then two levels below, and so on. A folder
// whose contents cannot be listed (permission denied, vanished) is removed.
// No directory is entered twice, so symbolic-link loops end. Yields to the
// event loop for every folder looked at and every subfolder listed. Failures
// are reported under the walk's own procedure tag.
void GetSubDirectories2016(QStringList& folders, bool recurse, Prompts& prompts);

// The names of the existing files (not folders) of `folder` that match the
// wildcard `pattern`, dot-files included. A missing folder gives no names;
// a folder that cannot be read throws Failure.
QStringList ListFolderFiles(const QString& folder, const QString& pattern);

// True for an existing regular file (links followed); false for folders,
// devices, pipes, missing or invalid paths. Never throws.
bool IsExistingFile(const QString& path);

// A folder name the walk refuses: a code point below 32, from 127 to 159,
// '?', or a byte sequence that is not valid in the file system's encoding
// (decoded as U+FFFD).
bool HasOddCharacters(const QString& name);

// File-name wildcard matching: case-insensitive, '*' any run, '?' one
// character. "x.*" also matches names without an extension (so "*.*" is
// every file), and a three-character extension also matches longer ones that
// begin with it ("*.ppt" finds .pptx too), as the Windows file search does.
bool matchesWildcard(const QString& name, const QString& pattern);

// True for the file system root ("/", or "//" when a chosen root was joined
// with '/'); on Windows for a drive's root (C:\) or a network share's
// (\\server\share\).
bool IsRootFolder(const QString& folder);
