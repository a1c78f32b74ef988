#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "readers/SlideLook.h"

// How the text of a PowerPoint 97-2003 file is formatted, as far as the slide
// viewer draws it: paragraph and character properties as the file stores
// them (a text's own runs in its style atom, each level's defaults in the
// master's text styles), margins from its ruler. Values are in the file's
// units: margins in master units (576 per inch), sizes in points, fonts as
// indexes into the document's font list. Each parser returns none for bytes
// that do not hold what it reads; nothing is read past the bytes given.

struct PptParagraphStyle {
  std::optional<bool> hasBullet;
  std::optional<char16_t> bulletCharacter;
  std::optional<int> bulletFont;
  // Positive: percent of the text's size; negative: points.
  std::optional<int> bulletSize;
  std::optional<int> align;  // 0 left, 1 centre, 2 right, 3 justify...
  // Positive: percent of a line; negative: master units.
  std::optional<int> lineSpacing, spaceBefore;
  std::optional<int> leftMargin, indent;  // where the text and the bullet start, master units
  void fillFrom(const PptParagraphStyle& other);
};

struct PptCharacterStyle {
  std::optional<bool> bold, italic, underline;
  std::optional<int> font, symbolFont;
  std::optional<int> size;  // points
  void fillFrom(const PptCharacterStyle& other);
};

// A text's own runs (StyleTextPropAtom): counts of characters, the last run
// covering the text's closing paragraph mark too.
struct PptTextStyle {
  struct ParagraphRun {
    int count = 0;
    int level = 0;
    PptParagraphStyle style;
  };
  struct CharacterRun {
    int count = 0;
    PptCharacterStyle style;
  };
  std::vector<ParagraphRun> paragraphs;
  std::vector<CharacterRun> characters;
};
std::optional<PptTextStyle> parseTextStyle(QByteArrayView body, int textLength);

// A master's styles of one kind of text (TxMasterStyleAtom), level by level,
// each level filled in from the one above it.
constexpr int pptLevels = 5;
struct PptMasterStyle {
  std::array<PptParagraphStyle, pptLevels> paragraphs;
  std::array<PptCharacterStyle, pptLevels> characters;
  int levels = 0;
};
std::optional<PptMasterStyle> parseMasterStyle(QByteArrayView body, int instance);

// A text's ruler (TextRulerAtom): the margins of each level.
struct PptRuler {
  std::array<std::optional<int>, pptLevels> leftMargin, indent;
};
std::optional<PptRuler> parseRuler(QByteArrayView body);

// Master units (576 per inch) in EMU (914400 per inch), rounded half away from zero.
qint64 masterUnitsToEmu(qint64 masterUnits);

// The look of a shape's text: `text` as searched (fields filled in),
// `positions` where each of the `storedLength` stored characters (and the
// end) lands in it; the text's own style runs and ruler (either may be
// empty); the master's styles for its kind of text, nearest first; the
// document's fonts by index. What cannot be read leaves the text plain.
TextLook pptTextLook(const QString& text, const std::vector<int>& positions, int storedLength,
                     QByteArrayView style, QByteArrayView ruler,
                     const std::vector<const PptMasterStyle*>& masters, const std::vector<QString>& fonts);
