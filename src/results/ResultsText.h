#pragma once

#include <QString>

class Clipboard;
class ResultsModel;

// The results list as saved text: a header line naming the columns whose cell
// in the first row is not empty, then one line per row; every non-empty cell
// is followed by a tab, empty cells are left out, lines end in CR LF and line
// breaks inside a cell are kept as they are. Yields to the event loop before
// every header column, every row and every cell, reading the list afresh;
// throws Failure("Index out of bounds") when the list has no first row or
// loses rows meanwhile.
QString listAsText(const ResultsModel& list);
// Writes listAsText(list) to the file, replacing it.
void SaveListAsText(const ResultsModel& list, const QString& fileName);
// Replaces the file with the text (UTF-8, no byte-order mark). The text goes
// to a temporary file in the same folder that replaces the old file only once
// it is completely written, so a failed write leaves the old file as it was.
// Throws Failure with the reason on failure.
void WriteTextFile(const QString& text, const QString& fileName);

// The checked rows as column-aligned text: every cell padded with spaces to
// its column's widest cell over all rows (checked or not) and followed by a
// tab; per line the last tab and then any trailing spaces removed; lines end in
// CR LF; no header. Yields before every measured cell, every row and every
// copied cell.
QString checkedRowsAsText(const ResultsModel& list);
// Puts checkedRowsAsText(list) on the clipboard (emptied first); an empty list
// leaves the clipboard as it was.
void CopyCheckedRowsToClipboard(const ResultsModel& list, Clipboard& clipboard);
