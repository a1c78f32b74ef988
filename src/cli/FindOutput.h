#pragma once

#include <QByteArray>
#include <QString>

#include "readers/Deck.h"

// The line formats of deckscour-find, UTF-8, each ending in LF.

// One occurrence added to `out`: path (given in UTF-8: a file's lines share
// it), TAB, slide number, TAB, shape text, with backslash, TAB, CR, LF and VT
// in the text written as \\ \t \r \n \v.
void appendOccurrenceLine(QByteArray& out, QByteArrayView pathUtf8, int slide, const QString& text);

// One occurrence as a JSON object (start from 1, start and length in UTF-16 code units):
// {"file":...,"slide":N,"shape":N,"text":"...","start":N,"length":N}, with
// ,"where":"..." before the closing brace for text below the top level.
QByteArray occurrenceJson(const QString& path, int slide, int shape, const QString& text, int start,
                          int length, const SlidePlace* where = nullptr);

// The number of occurrences in one file: path, TAB, count; or as JSON {"file":...,"count":N}.
QByteArray countLine(const QString& path, qint64 count);
QByteArray countJson(const QString& path, qint64 count);

// One shape as a JSON object:
// {"file":...,"slide":N,"shape":N,"hasTextFrame":true|false,"text":"..."}
QByteArray dumpLine(const QString& path, int slide, int shape, const Shape& s);
// One text inside a shape (shape 0: the notes) as a JSON object:
// {"file":...,"slide":N,"shape":N,"text":"...","where":"..."}
QByteArray dumpInsideLine(const QString& path, int slide, const NestedText& inside);

// A JSON string literal of `text`.
QByteArray jsonString(const QString& text);
