// The formatting records of legacy .ppt texts, read for the slide viewer.
#include <gtest/gtest.h>

#include "LittleEndianBytes.h"
#include "readers/ppt/BinaryTextStyle.h"

namespace {

// "One\rTwo": a first paragraph with a '-' bullet at level 0, a second at level
// 1 with nothing of its own; one character run, bold, 20 pt, font 1.
QByteArray styleOfOneTwo() {
  return u32s({4}) + u16s({0}) + u32s({0x1 | 0x80}) + u16s({1, u'-'})  // count, level, masks, flags, char
         + u32s({4}) + u16s({1}) + u32s({0})                           // second paragraph
         + u32s({8}) + u32s({0x1 | 0x10000 | 0x20000}) + u16s({1, 1, 20});  // bold, font 1, 20 pt
}
}  // namespace

TEST(BinaryTextStyle, StyleRunsReadAsTheirMasksSay) {
  const auto style = parseTextStyle(styleOfOneTwo(), 7);
  ASSERT_TRUE(style);
  ASSERT_EQ(style->paragraphs.size(), 2u);
  EXPECT_EQ(style->paragraphs[0].count, 4);
  EXPECT_EQ(style->paragraphs[0].style.hasBullet, true);
  EXPECT_EQ(style->paragraphs[0].style.bulletCharacter, u'-');
  EXPECT_EQ(style->paragraphs[1].level, 1);
  EXPECT_FALSE(style->paragraphs[1].style.hasBullet);
  ASSERT_EQ(style->characters.size(), 1u);
  EXPECT_EQ(style->characters[0].style.bold, true);
  EXPECT_EQ(style->characters[0].style.font, 1);
  EXPECT_EQ(style->characters[0].style.size, 20);
}

TEST(BinaryTextStyle, BytesThatDoNotHoldWhatTheySayAreNotRead) {
  const QByteArray good = styleOfOneTwo();
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"cut short", good.left(good.size() - 1)},
      {"nothing", QByteArray()},
      {"runs that never cover the text", u32s({0}) + u16s({0}) + u32s({0})},
      {"a mask naming values that are not there", u32s({8}) + u16s({0}) + u32s({0xFFFFFFFF})},
  };
  for (const Case& c : cases) EXPECT_FALSE(parseTextStyle(c.bytes, 7)) << c.what;
  EXPECT_FALSE(parseMasterStyle(u16s({1}) + u32s({0x800}), 0)) << "an alignment without its value";
  EXPECT_FALSE(parseRuler(u32s({0x8})));
}

TEST(BinaryTextStyle, MasterLevelsFillInFromTheLevelAbove) {
  // Two levels: the first with a bullet, 32 pt; the second 28 pt only.
  const QByteArray body = u16s({2}) + u32s({0x1 | 0x80}) + u16s({1, 0x2022}) + u32s({0x20000}) + u16s({32}) +
                          u32s({0}) + u32s({0x20000}) + u16s({28});
  const auto master = parseMasterStyle(body, 1);
  ASSERT_TRUE(master);
  EXPECT_EQ(master->characters[1].size, 28);
  EXPECT_EQ(master->paragraphs[1].hasBullet, true) << "taken from the first level";
  EXPECT_EQ(master->characters[4].size, 28);
}

TEST(BinaryTextStyle, ATextsLookTakesItsRunsRulerAndMaster) {
  const QString text = QStringLiteral("One\rTwo");
  std::vector<int> positions = {0, 1, 2, 3, 4, 5, 6, 7};
  // Ruler: level 1 text at 1 inch, its bullet at 0; level 2 text at 2 inches.
  const QByteArray ruler = u32s({0x8 | 0x100 | 0x10}) + u16s({576, 0, 1152});
  PptMasterStyle master;
  master.characters[1].size = 24;
  master.paragraphs[1].align = 1;
  const std::vector<QString> fonts = {QStringLiteral("Arial"), QStringLiteral("Tahoma")};
  const TextLook look = pptTextLook(text, positions, 7, styleOfOneTwo(), ruler, {&master}, fonts);
  ASSERT_EQ(look.paragraphs.size(), 2u);
  EXPECT_EQ(look.paragraphs[0].bullet.kind, BulletLook::Kind::Character);
  EXPECT_EQ(look.paragraphs[0].bullet.character, "-");
  EXPECT_EQ(look.paragraphs[0].marginLeft, 914400);
  EXPECT_EQ(look.paragraphs[0].indent, -914400);
  EXPECT_EQ(look.paragraphs[1].level, 1);
  EXPECT_EQ(look.paragraphs[1].marginLeft, 2 * 914400);
  EXPECT_EQ(look.paragraphs[1].align, ParagraphLook::Align::Centre) << "from the master's level";
  EXPECT_EQ(look.paragraphs[1].bullet.kind, BulletLook::Kind::None);
  ASSERT_EQ(look.runs.size(), 1u);
  EXPECT_EQ(look.runs[0].length, 7);
  EXPECT_EQ(look.runs[0].size, 2000);
  EXPECT_EQ(look.runs[0].font, "Tahoma");
  EXPECT_TRUE(look.runs[0].bold);
}
