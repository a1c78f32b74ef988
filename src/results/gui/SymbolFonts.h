#pragma once

#include <QString>

// The characters of the symbol fonts presentations use for bullets and
// signs (Symbol, Wingdings) as their Unicode equivalents, for display only:
// the searched text keeps the file's codes. One character stays one
// character, so found positions still mark the same characters.

enum class SymbolFont { None, Symbol, Wingdings, OtherSymbols };

// Which symbol font a typeface is (case ignored; "Wingdings 2", "Webdings",
// ... count as other symbol fonts).
SymbolFont symbolFontOf(const QString& typeface);

// The character to show for `c` of a run in `typeface` whose symbol
// characters come from `symbolTypeface` (either may be empty). A code of the
// private-use range U+F020 to U+F0FF, where symbol fonts keep their
// characters, is taken from the symbol typeface, else from the typeface when
// that is a symbol font, else from Symbol; a code from U+0020 to U+00FF is
// taken from the typeface when that is a symbol font. Anything else is shown
// as it is. A code without a known equivalent in a symbol font other than
// Symbol shows as a bullet.
QChar shownSymbolCharacter(QChar c, const QString& typeface, const QString& symbolTypeface = QString());

// The same for each character of text[from, from + length).
void showSymbolCharacters(QString& text, qsizetype from, qsizetype length, const QString& typeface,
                          const QString& symbolTypeface = QString());
