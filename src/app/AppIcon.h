#pragma once

#include <QIcon>

// Deckscour's own icon, drawn at the usual sizes: a slide with lines of text
// under a magnifying glass.
QIcon appIcon();
