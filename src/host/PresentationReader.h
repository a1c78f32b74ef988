#pragma once

#include <QByteArrayView>
#include <QString>

#include "base/FileAccess.h"
#include "host/ByteSource.h"
#include "host/Deck.h"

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
