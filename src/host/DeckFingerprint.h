#pragma once

#include <QByteArray>
#include <QString>

#include "base/FileAccess.h"

// What a deck file is, taken without reading its content, so that a team's
// store knows the same file under another path, or a copy kept with its time,
// and never takes a changed one for it. For the zip-based formats (.pptx
// family, .odp): a digest of the size, the modification time to the second
// (shares give it at different precisions) and the zip's central directory,
// whose entries carry every part's CRC-32 and sizes. The compound files of
// the legacy formats carry no such checksums, so theirs digests the whole
// content instead: still far cheaper than reading the deck. The digest is
// BLAKE2b (256 bits): as safe as SHA-256, and Qt's takes a third of the time.
// Empty when the file cannot be read, or is not worth the cost (a zip whose
// directory is beyond reach, a legacy file of over a gigabyte).
QByteArray deckFingerprint(const QString& path, const FileStamp& stamp, FileAccess& files);
