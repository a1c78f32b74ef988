#pragma once

#include "search/host/Deck.h"

#include <QByteArrayView>
#include <QString>

// Reads a presentation file of any supported kind, recognised by its content
// (not its extension). Throws Failure with a plain description when the file
// cannot be read: missing, not a presentation, password-protected, corrupt.
Deck readPresentationFile(const QString& path);
Deck readPresentationBytes(QByteArrayView bytes);

// The format readers behind it, each taking the whole file.
Deck readOoxmlPresentation(QByteArrayView bytes);   // .pptx family
Deck readBinaryPresentation(QByteArrayView bytes);  // legacy .ppt (OLE2 compound file)
Deck readOdfPresentation(QByteArrayView bytes);     // .odp/.otp
