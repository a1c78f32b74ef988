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
// XXH3's 128 bits: a search takes one for every file, and a cryptographic
// digest was most of the time of a search served from a team's store. Its
// strength against a forged file would guard nothing: whoever may write the
// store can store any text under any fingerprint.
// Empty when the file cannot be read, or is not worth the cost (a zip whose
// directory is beyond reach, a legacy file of over a gigabyte).
QByteArray deckFingerprint(const QString& path, const FileStamp& stamp, FileAccess& files);
