#pragma once

#include <QByteArrayView>
#include <QString>

#include "base/FileAccess.h"
#include "readers/ByteSource.h"
#include "readers/Deck.h"

// Files up to this size are read whole, in one call, which costs less than
// reading the parts a reader needs one by one; larger ones, whose bytes are
// mostly media, are read part by part as the reader asks. Measured on real
// decks (median 66 KB, a sixth above this size): from 4 MB down to this, the
// command line's system time fell by a third; below it, the calls cost more.
inline constexpr qint64 readWholeUpTo = qint64(256) << 10;

// The version of what the readers report for a file. Kept decks (the deck
// store) read by another version are read again: bump it whenever a reader
// reports any file's shapes or texts otherwise than before.
inline constexpr int presentationReaderVersion = 1;

// Reads a presentation file of any supported kind, recognised by its content
// (not its extension). Throws Failure with a plain description when the file
// cannot be read: missing, not a presentation, password-protected, corrupt,
// or changed by another program while it was read.
Deck readPresentationFile(const QString& path, ReadDetail detail = ReadDetail::WithBoxes,
                          FileAccess& files = systemFiles());
Deck readPresentationBytes(const ByteSource& file, ReadDetail detail = ReadDetail::WithBoxes);

// The format readers behind it, each taking the whole file.
Deck readOoxmlPresentation(const ByteSource& file,
                           ReadDetail detail = ReadDetail::WithBoxes);  // .pptx family
Deck readBinaryPresentation(const ByteSource& file,
                            ReadDetail detail = ReadDetail::WithBoxes);  // legacy .ppt (OLE2 compound file)
Deck readOdfPresentation(const ByteSource& file,
                         ReadDetail detail = ReadDetail::WithBoxes);  // .odp/.otp
