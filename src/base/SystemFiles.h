#pragma once

// What the platform files of the file-access seam share
// (FileAccessPosix.cpp, FileAccessWindows.cpp).

#include <QByteArray>
#include <memory>

#include "base/FileAccess.h"

// A pipe or a device, read to its end when opened: what it gave then.
std::unique_ptr<OpenedFile> heldFile(QByteArray bytes);
// What opening a pipe or a device that gives more than `limit` fails with.
Failure heldFileTooLarge(qint64 limit);
// The system's files of this platform, pipes and devices held up to `heldLimit`.
std::unique_ptr<FileAccess> platformFiles(qint64 heldLimit);
