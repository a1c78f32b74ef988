#pragma once

// Windows only: what the platform files of the seams hand to the system.

#include <QString>
#include <string>

// The path as the wide-character calls take it: backslashes, and a long one
// (from 248 characters, the folder limit) with the \\?\ prefix that lifts
// the 260-character limit (\\?\UNC\ for a network path). Relative paths
// are made absolute first, since the prefix takes whole paths only.
std::wstring windowsPath(const QString& path);
// The system's description of an error number, without its final line end.
QString windowsErrorText(unsigned long error);
