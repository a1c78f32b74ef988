#pragma once

#include <QFont>
#include <QString>

// The font to draw a slide's text in for the typeface the file names: the
// typeface itself when the desktop has it, else one with the same metrics
// (Carlito for Calibri, Liberation Sans for Arial, ...), else a plain sans
// serif. Symbol fonts draw their characters through Unicode (SymbolFonts.h),
// so they get a font that has those characters.
QFont slideFont(const QString& typeface, int pixelSize, bool bold = false, bool italic = false,
                bool underline = false);
