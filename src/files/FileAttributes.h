#pragma once

#include <QString>

// File attribute bits as the folder walk and the fillers test them: on
// Windows those the system keeps (FileAttributesWindows.cpp); on Linux
// (FileAttributesPosix.cpp) hidden = the name starts with a dot; read-only =
// the owner cannot write it; archive = a regular file; system never applies;
// reparse point = a symbolic link; folder = a directory (a link to a
// directory is both).
namespace FileAttribute {
inline constexpr int ReadOnly = 1;
inline constexpr int Hidden = 2;
inline constexpr int System = 4;
inline constexpr int Folder = 16;
inline constexpr int Archive = 32;
inline constexpr int ReparsePoint = 1024;

// Folders below a starting folder with exactly these attributes are not entered
// (hidden system folders, with or without a reparse point).
inline constexpr int HiddenSystemFolder = Folder | Hidden | System;                  // 22
inline constexpr int HiddenSystemReparseFolder = HiddenSystemFolder | ReparsePoint;  // 1046
// Files with exactly these attributes are never added: a writable regular dot-file.
inline constexpr int HiddenArchiveFile = Hidden | Archive;  // 34
}  // namespace FileAttribute

// The attributes of a path; throws Failure ("File not found") when they cannot be read.
int fileAttributes(const QString& path);

// Whether a file of this name can be hidden: on Linux only a dot-name is; on
// Windows any file the system marks so.
bool nameCanBeHidden(const QString& name);
