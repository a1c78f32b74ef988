#pragma once

#include <QByteArrayView>
#include <QString>

#include "host/Deck.h"

// The version of what the readers report for a file. Kept decks (the deck
// store) read by another version are read again: bump it whenever a reader
// reports any file's shapes or texts otherwise than before.
inline constexpr int presentationReaderVersion = 1;

// Reads a presentation file of any supported kind, recognised by its content
// (not its extension). Throws Failure with a plain description when the file
// cannot be read: missing, not a presentation, password-protected, corrupt.
Deck readPresentationFile(const QString& path, ReadDetail detail = ReadDetail::WithBoxes);
Deck readPresentationBytes(QByteArrayView bytes, ReadDetail detail = ReadDetail::WithBoxes);

// The format readers behind it, each taking the whole file.
Deck readOoxmlPresentation(QByteArrayView bytes,
                           ReadDetail detail = ReadDetail::WithBoxes);  // .pptx family
Deck readBinaryPresentation(QByteArrayView bytes,
                            ReadDetail detail = ReadDetail::WithBoxes);  // legacy .ppt (OLE2 compound file)
Deck readOdfPresentation(QByteArrayView bytes,
                         ReadDetail detail = ReadDetail::WithBoxes);  // .odp/.otp
