#include "results/gui/SlideFonts.h"

#include <QStringList>
#include <algorithm>

#include "results/gui/SymbolFonts.h"

namespace {
struct Substitute {
  const char* typeface;
  const char* families;  // ';' between them
};
// Fonts with the same widths as those presentations name most.
constexpr Substitute substitutes[] = {
    {"calibri", "Carlito"},
    {"calibri light", "Carlito"},
    {"cambria", "Caladea"},
    {"arial", "Liberation Sans;Arimo;Nimbus Sans"},
    {"helvetica", "Nimbus Sans;Liberation Sans;Arimo"},
    {"arial narrow", "Liberation Sans Narrow;Nimbus Sans Narrow"},
    {"times new roman", "Liberation Serif;Tinos;Nimbus Roman"},
    {"times", "Nimbus Roman;Liberation Serif"},
    {"courier new", "Liberation Mono;Cousine;Nimbus Mono PS"},
    {"georgia", "Gelasio"},
};
// The last resorts: plain fonts most desktops have.
const char* const plainFamilies = "Liberation Sans;Arimo;Nimbus Sans;DejaVu Sans";
// Fonts with wide coverage of the signs symbol fonts stand for.
const char* const symbolFamilies = "DejaVu Sans;Noto Sans Symbols;Noto Sans Symbols2;Symbola";
}  // namespace

QFont slideFont(const QString& typeface, int pixelSize, bool bold, bool italic, bool underline) {
  QStringList families;
  if (symbolFontOf(typeface) != SymbolFont::None) {
    families = QString::fromLatin1(symbolFamilies).split(QLatin1Char(';'));
  } else {
    if (!typeface.isEmpty()) families << typeface;
    const QString key = typeface.trimmed().toLower();
    for (const Substitute& s : substitutes)
      if (key == QLatin1String(s.typeface))
        families << QString::fromLatin1(s.families).split(QLatin1Char(';'));
    families << QString::fromLatin1(plainFamilies).split(QLatin1Char(';'));
  }
  families.removeDuplicates();
  QFont font(families.first());
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, pixelSize));
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  return font;
}
