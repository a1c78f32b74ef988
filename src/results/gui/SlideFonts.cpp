#include "results/gui/SlideFonts.h"

#include <QStringList>
#include <algorithm>

#include "results/gui/SymbolFonts.h"

namespace {
struct Substitute {
  const char* typeface;
  const char* families;  // ';' between them
};
// Fonts with the same widths as those presentations name most (the package
// depends on Carlito, Caladea and Liberation).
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

QStringList familiesOf(const char* joined) {
  return QString::fromLatin1(joined).split(QLatin1Char(';'));
}

// Tells Qt, once, which fonts stand in for the typefaces decks name, so that
// a face the desktop lacks is drawn in one of the same widths.
void substituteOnce() {
  static const bool done = [] {
    // Qt matches the names in any case.
    for (const Substitute& s : substitutes)
      QFont::insertSubstitutions(QString::fromLatin1(s.typeface), familiesOf(s.families));
    return true;
  }();
  (void)done;
}
}  // namespace

QFont slideFont(const QString& typeface, int pixelSize, bool bold, bool italic, bool underline) {
  substituteOnce();
  QStringList families;
  if (symbolFontOf(typeface) != SymbolFont::None) {
    families = familiesOf(symbolFamilies);
  } else {
    if (!typeface.isEmpty()) families << typeface.trimmed();
    families << familiesOf(plainFamilies);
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
