#pragma once

#include <QString>
#include <QStringList>

// The texts a search looks at, kept the way a text search tool finds them:
// one file per deck in `dir` (made anew), each shape text with a text frame
// on lines of its own, a line per paragraph. Decks that cannot be read give
// empty files. Returns the number of text bytes written.
qint64 writeDeckTexts(const QStringList& decks, const QString& dir);
