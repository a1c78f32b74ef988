#pragma once

#include <QCursor>
#include <QString>
#include <optional>

// The pointer the presentation list shows while an entry is dragged: the icon
// drag.ico in the program folder, or none when it is missing or unreadable.
std::optional<QCursor> loadDragPointer(const QString& programFolder);
