#pragma once

#include <QIcon>

// Deckscour's own icon, a slide with lines of text under a magnifying glass:
// the PNGs the desktop gets too (dist/icons), built into the program.
QIcon appIcon();
