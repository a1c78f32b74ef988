#pragma once

#include <QCursor>
#include <QString>

// A pointer loaded from a Windows cursor file, with the file's hot spot.
// Throws Failure ("Invalid picture") when the file cannot be read as one.
QCursor loadPointerImage(const QString& path);
