#include <gtest/gtest.h>

#include "results/gui/SymbolFonts.h"

TEST(SymbolFonts, SymbolFontCharactersShowAsTheirUnicodeEquivalents) {
  struct Case {
    char16_t code;
    const char* typeface;
    const char* symbolTypeface;
    char16_t shown;
  };
  const Case cases[] = {
      {0xF0B7, "Symbol", "", 0x2022},          // the Symbol bullet
      {0xF0A7, "Wingdings", "", 0x25AA},       // a small square
      {0xF0D8, "Wingdings", "", 0x27A2},       // an arrowhead
      {0xF0FC, "Wingdings", "", 0x2714},       // a check mark
      {0xF06C, "Arial", "Wingdings", 0x25CF},  // the run's symbol typeface decides
      {0xF061, "Calibri", "Symbol", 0x03B1},
      {0xF061, "Calibri", "", 0x03B1},  // a private-use code without a symbol font: Symbol's
      {u'a', "Symbol", "", 0x03B1},     // a letter in Symbol is Greek
      {u'§', "Wingdings", "", 0x25AA},
      {u'a', "Calibri", "", u'a'},
      {0xF041, "Wingdings 3", "", 0x2022},  // a symbol font without a table: a bullet
      {0xF000, "Symbol", "", 0xF000},       // outside the range symbol fonts use
      {0xF100, "Wingdings", "", 0xF100},
      {0x4E2D, "Wingdings", "", 0x4E2D},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shownSymbolCharacter(QChar(c.code), QString::fromLatin1(c.typeface),
                                   QString::fromLatin1(c.symbolTypeface))
                  .unicode(),
              c.shown)
        << std::hex << static_cast<int>(c.code) << " " << c.typeface;
}

TEST(SymbolFonts, OneCharacterStaysOneSoFoundPositionsStillApply) {
  QString text = QString::fromUtf16(u"x\uF0B7y\uF0E0z");
  showSymbolCharacters(text, 0, text.size(), QStringLiteral("Calibri"));
  EXPECT_EQ(text, QString::fromUtf16(u"x\u2022y\u25CAz"));
}
