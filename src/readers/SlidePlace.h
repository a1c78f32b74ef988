#pragma once

#include <QString>

// The one way to name a place inside a slide below its top-level shapes, alike
// for every format: the readers make the names here, and the rows, the JSON,
// the deck store and the viewer carry them as they are (NestedText::where).
// The empty name is the top-level shape itself.

// A member of a group (`group` empty for one on the slide itself): "group 2",
// "group 2.1".
inline QString groupMemberPlace(const QString& group, int number) {
  return group.isEmpty() ? QStringLiteral("group %1").arg(number)
                         : group + QLatin1Char('.') + QString::number(number);
}
// A cell of a table (`table` empty for one on the slide itself, else the group
// member that holds it): "table r2c3", "group 1 table r1c2".
inline QString tableCellPlace(const QString& table, int row, int column) {
  const QString cell = QStringLiteral("table r%1c%2").arg(row).arg(column);
  return table.isEmpty() ? cell : table + QLatin1Char(' ') + cell;
}
// The texts of a diagram (SmartArt), numbered in the order it shows them, and
// the texts of a chart, in a graphic frame (`frame` empty for one on the slide
// itself, else the group member that holds it): "diagram 3", "chart".
inline QString diagramTextPlace(const QString& frame, int number) {
  const QString text = QStringLiteral("diagram %1").arg(number);
  return frame.isEmpty() ? text : frame + QLatin1Char(' ') + text;
}
inline QString chartPlace(const QString& frame) {
  return frame.isEmpty() ? QStringLiteral("chart") : frame + QStringLiteral(" chart");
}
// The slide's speaker notes (in shape 0).
inline QString notesPlace() {
  return QStringLiteral("notes");
}
inline bool isNotesPlace(const QString& place) {
  return place == QLatin1String("notes");
}
