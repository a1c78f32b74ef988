#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Prompts;

// Shared path and text-file helpers. The two tests answer false on any
// failure; the others throw Failure for their caller's trap to report.
bool PathExists(const QString& path);
bool IsFolder(const QString& path);
// Collapses doubled separators; a leading separator stays single on POSIX
// (a leading pair stays a pair where paths use backslashes). On Windows '/'
// becomes '\' first.
QString NormalizePath(const QString& path);
// The same rule for a given separator: with '\\' any run of leading separators
// becomes a pair (a network path), with '/' it becomes one.
QString NormalizePath(const QString& path, QChar separator);
// A path or file name as the system keeps it, and back, as QFile::encodeName
// and QFile::decodeName give them; a text all in ASCII, as most are, without
// a converter made for it.
QByteArray encodedName(const QString& name);
QString decodedName(const QByteArray& native);
// The part after the last path separator ('/', or the system's own); the
// whole path when it has none.
QString FileNameOfPath(const QString& path);
// Whether the list holds the path: letter case aside where the file system ignores it (Windows).
bool ListContains(const QStringList& items, const QString& path);
// The lines of a text file in the system's encoding; one empty line for an empty file.
QStringList ReadTextLines(const QString& path);
// Empty or spaces only: a search term or list line that is no term (any other
// white space is a character like any other).
bool isBlank(const QString& text);
// The lines of a list file that are not blank, exactly as read (throws as ReadTextLines).
QStringList readListLines(const QString& path);
// Appends each line that is not blank, exactly as read; "File not found" when missing.
void loadListFile(Prompts& prompts, const QString& path, const std::function<void(const QString&)>& append);
