#pragma once

#include <QString>

// Whether the desktop names an application for the type of this file, as
// its file opener (xdg-open) would look it up: asks xdg-mime, the
// freedesktop.org tool behind it. True when that cannot be asked, so that
// opening the file is then left to the desktop.
bool desktopHasApplicationFor(const QString& path);
