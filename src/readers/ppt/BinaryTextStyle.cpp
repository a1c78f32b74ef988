/*
 * Turns the binary formatting records of a PowerPoint text into the look the slide viewer draws.
 * The parsers walk mask-driven records in which a value is stored only when its bit is set, so
 * even values of no interest have to be stepped over to keep the later ones aligned. What they
 * find goes into optional fields, where unset means inherited. pptTextLook then fills the gaps
 * from the nearest source outwards: the text's own runs, its ruler (for margins only), then the
 * masters in the order given. Units are converted only at that last step, after all filling is
 * done.
 */
#include "readers/ppt/BinaryTextStyle.h"

#include <algorithm>

#include "readers/LittleEndian.h"

namespace {

// Paragraph property masks (TextPFException), in the order their values follow.
enum PfMask : quint32 {
  pfHasBullet = 0x1,
  pfBulletHasFont = 0x2,
  pfBulletHasColor = 0x4,
  pfBulletHasSize = 0x8,
  pfBulletFont = 0x10,
  pfBulletColor = 0x20,
  pfBulletSize = 0x40,
  pfBulletChar = 0x80,
  pfLeftMargin = 0x100,
  pfIndent = 0x400,
  pfAlign = 0x800,
  pfLineSpacing = 0x1000,
  pfSpaceBefore = 0x2000,
  pfSpaceAfter = 0x4000,
  pfDefaultTabSize = 0x8000,
  pfFontAlign = 0x10000,
  // Three bits that share one two-byte value, which is there when at least one of them is set.
  pfWrapFlags = 0xE0000,
  pfTabStops = 0x100000,
  pfTextDirection = 0x200000,
};
// Character property masks (TextCFException).
enum CfMask : quint32 {
  cfBold = 0x1,
  cfItalic = 0x2,
  cfUnderline = 0x4,
  // Bold, italic, underline, shadow, hint, kumi, emboss and the style number:
  // any of them set, and the style's value is there.
  cfFontStyle = 0x3EB7,
  cfTypeface = 0x10000,
  cfSize = 0x20000,
  cfColor = 0x40000,
  cfPosition = 0x80000,
  cfPp10Ext = 0x100000,
  cfOldEaTypeface = 0x200000,
  cfAnsiTypeface = 0x400000,
  cfSymbolTypeface = 0x800000,
  cfNewEaTypeface = 0x1000000,
  cfCsTypeface = 0x2000000,
  cfPp11Ext = 0x4000000,
};
// Ruler masks (TextRuler).
enum RulerMask : quint32 {
  rulerDefaultTabSize = 0x1,
  rulerLevels = 0x2,
  rulerTabStops = 0x4,
  rulerLeftMargin1 = 0x8,
  rulerIndent1 = 0x100,
};
// Runs of a text at most, against a style atom that never covers its text.
constexpr int maxRuns = 1 << 16;
// Kinds of text (master style instances) from this one on write each level's number.
constexpr int firstInstanceWithLevelNumbers = 5;
constexpr qint64 emuPerInch = 914400, masterUnitsPerInch = 576;
// Master units per point (72 per inch).
constexpr int masterUnitsPerPoint = 8;
// A line at single spacing, as a multiple of the text's size.
constexpr double singleLineSpacing = 1.2;
// Stands in when a paragraph has a bullet but its character is unset or zero.
constexpr char16_t defaultBullet = 0x2022;
// Paragraph alignments as the format numbers them.
constexpr int alignCentre = 1, alignRight = 2, alignJustify = 3;

// Reads values one after another, failing once past the end.
class Reader {
 public:
  explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
  bool atEnd() const { return m_at >= m_bytes.size(); }
  bool ok() const { return m_ok; }
  // The one place that checks bounds and moves on; the readers below go through it. A failure
  // sticks: m_ok stays false and later reads fail too, so a caller may test once at the end. A
  // failed skip leaves the position where it was.
  bool skip(qsizetype n) {
    if (!m_ok || n < 0 || m_at + n > m_bytes.size()) return m_ok = false;
    m_at += n;
    return true;
  }
  // The value is decoded after skip has passed it, hence the step back by its width; the bounds
  // are already checked by then.
  std::optional<quint16> u16v() {
    if (!skip(2)) return std::nullopt;
    return u16(m_bytes, m_at - 2);
  }
  std::optional<qint16> i16v() {
    if (!skip(2)) return std::nullopt;
    return i16(m_bytes, m_at - 2);
  }
  std::optional<quint32> u32v() {
    if (!skip(4)) return std::nullopt;
    return u32(m_bytes, m_at - 4);
  }

 private:
  // A view, not a copy: the bytes must outlive the reader.
  QByteArrayView m_bytes;
  qsizetype m_at = 0;
  bool m_ok = true;
};

// Sets a value only where none is set yet, so whoever fills first wins. An explicit false or 0
// counts as set and is not replaced.
template <typename T>
void fill(std::optional<T>& mine, const std::optional<T>& theirs) {
  if (!mine) mine = theirs;
}

// Values follow in the order of the tests below, which is not the order of the bits: the bullet's
// character comes before its font, and its size before its colour. Moving a test, or dropping a
// skip, would shift every value after it. For example, masks 0x801 are followed by the bullet
// flags and then the alignment, two bytes each. On failure `out` may be partly filled, so callers
// discard it.
bool readParagraphStyle(Reader& in, PptParagraphStyle& out) {
  const auto masks = in.u32v();
  if (!masks) return false;
  const quint32 m = *masks;
  // The four bits share one word of flags, present when at least one is set. The bullet flag is
  // taken only if its own mask bit is set; otherwise it stays unset and can be inherited.
  if (m & (pfHasBullet | pfBulletHasFont | pfBulletHasColor | pfBulletHasSize)) {
    const auto flags = in.u16v();
    if (!flags) return false;
    if (m & pfHasBullet) out.hasBullet = (*flags & 0x1) != 0;
  }
  if (m & pfBulletChar) {
    const auto c = in.u16v();
    if (!c) return false;
    out.bulletCharacter = char16_t(*c);
  }
  if (m & pfBulletFont) {
    const auto f = in.u16v();
    if (!f) return false;
    out.bulletFont = *f;
  }
  if (m & pfBulletSize) {
    const auto s = in.i16v();
    if (!s) return false;
    out.bulletSize = *s;
  }
  if ((m & pfBulletColor) && !in.skip(4)) return false;
  if (m & pfAlign) {
    const auto a = in.u16v();
    if (!a) return false;
    out.align = *a;
  }
  if (m & pfLineSpacing) {
    const auto v = in.i16v();
    if (!v) return false;
    out.lineSpacing = *v;
  }
  if (m & pfSpaceBefore) {
    const auto v = in.i16v();
    if (!v) return false;
    out.spaceBefore = *v;
  }
  if ((m & pfSpaceAfter) && !in.skip(2)) return false;
  if (m & pfLeftMargin) {
    const auto v = in.i16v();
    if (!v) return false;
    out.leftMargin = *v;
  }
  if (m & pfIndent) {
    const auto v = in.i16v();
    if (!v) return false;
    out.indent = *v;
  }
  if ((m & pfDefaultTabSize) && !in.skip(2)) return false;
  // The count comes first, then four bytes for each tab stop. It is widened before multiplying to
  // match what skip takes.
  if (m & pfTabStops) {
    const auto count = in.u16v();
    if (!count || !in.skip(qsizetype(*count) * 4)) return false;
  }
  if ((m & pfFontAlign) && !in.skip(2)) return false;
  if ((m & pfWrapFlags) && !in.skip(2)) return false;
  if ((m & pfTextDirection) && !in.skip(2)) return false;
  return in.ok();
}

// Works as readParagraphStyle does: the order of the tests is the order of the values, and skipped
// ones still take their bytes.
bool readCharacterStyle(Reader& in, PptCharacterStyle& out) {
  const auto masks = in.u32v();
  if (!masks) return false;
  const quint32 m = *masks;
  if (m & cfFontStyle) {
    const auto style = in.u16v();
    if (!style) return false;
    // A property has the same bit in the masks and in the style word. With masks 0x3 and style
    // 0x1, bold is true, italic is explicitly false, which overrides a master's italic, and
    // underline stays unset.
    if (m & cfBold) out.bold = (*style & cfBold) != 0;
    if (m & cfItalic) out.italic = (*style & cfItalic) != 0;
    if (m & cfUnderline) out.underline = (*style & cfUnderline) != 0;
  }
  if (m & cfTypeface) {
    const auto f = in.u16v();
    if (!f) return false;
    out.font = *f;
  }
  if ((m & cfOldEaTypeface) && !in.skip(2)) return false;
  if ((m & cfAnsiTypeface) && !in.skip(2)) return false;
  if (m & cfSymbolTypeface) {
    const auto f = in.u16v();
    if (!f) return false;
    out.symbolFont = *f;
  }
  if (m & cfSize) {
    const auto s = in.u16v();
    if (!s) return false;
    out.size = *s;
  }
  if ((m & cfColor) && !in.skip(4)) return false;
  if ((m & cfPosition) && !in.skip(2)) return false;
  if ((m & cfPp10Ext) && !in.skip(4)) return false;
  if ((m & cfNewEaTypeface) && !in.skip(2)) return false;
  if ((m & cfCsTypeface) && !in.skip(2)) return false;
  if ((m & cfPp11Ext) && !in.skip(4)) return false;
  return in.ok();
}
}  // namespace

// A field added to the struct has to be added here too, or it will not be inherited.
void PptParagraphStyle::fillFrom(const PptParagraphStyle& o) {
  fill(hasBullet, o.hasBullet), fill(bulletCharacter, o.bulletCharacter), fill(bulletFont, o.bulletFont);
  fill(bulletSize, o.bulletSize), fill(align, o.align), fill(lineSpacing, o.lineSpacing);
  fill(spaceBefore, o.spaceBefore), fill(leftMargin, o.leftMargin), fill(indent, o.indent);
}

void PptCharacterStyle::fillFrom(const PptCharacterStyle& o) {
  fill(bold, o.bold), fill(italic, o.italic), fill(underline, o.underline);
  fill(font, o.font), fill(symbolFont, o.symbolFont), fill(size, o.size);
}

// Paragraph runs come first, then character runs, each list ending once its counts cover the text.
// One unreadable run rejects the whole style, leaving the caller with the masters alone.
std::optional<PptTextStyle> parseTextStyle(QByteArrayView body, int textLength) {
  Reader in(body);
  PptTextStyle out;
  // Both lists of runs cover the text and its closing mark.
  const qint64 covered = qint64(textLength) + 1;
  for (qint64 done = 0; done < covered;) {
    if (out.paragraphs.size() >= maxRuns) return std::nullopt;
    const auto count = in.u32v();
    const auto level = in.u16v();
    // A run of no characters would not advance the loop, so it is refused.
    if (!count || !level || *count == 0) return std::nullopt;
    PptTextStyle::ParagraphRun run;
    // The last run may claim more than is left; cutting it makes the counts add up to exactly
    // textLength + 1. With 11 to cover and 8 done, a count of 100 becomes 3. `done` still takes
    // the full count, which ends the loop.
    run.count = static_cast<int>(std::min<qint64>(*count, covered - done));
    run.level = std::min<int>(*level, pptLevels - 1);
    if (!readParagraphStyle(in, run.style)) return std::nullopt;
    done += *count;
    out.paragraphs.push_back(run);
  }
  for (qint64 done = 0; done < covered;) {
    if (out.characters.size() >= maxRuns) return std::nullopt;
    const auto count = in.u32v();
    if (!count || *count == 0) return std::nullopt;
    PptTextStyle::CharacterRun run;
    run.count = static_cast<int>(std::min<qint64>(*count, covered - done));
    if (!readCharacterStyle(in, run.style)) return std::nullopt;
    done += *count;
    out.characters.push_back(run);
  }
  return out;
}

// Levels are stored one after another, each a paragraph style followed by a character style.
// Levels beyond pptLevels are left unread.
std::optional<PptMasterStyle> parseMasterStyle(QByteArrayView body, int instance) {
  Reader in(body);
  const auto levels = in.u16v();
  if (!levels) return std::nullopt;
  PptMasterStyle out;
  out.levels = std::min<int>(*levels, pptLevels);
  for (int i = 0; i < out.levels; ++i) {
    int level = i;
    // For these kinds the record says which level it describes; for the others its place in the
    // list does. Numbers too high land on the last level, and a later record for the same level
    // replaces the earlier one.
    if (instance >= firstInstanceWithLevelNumbers) {
      const auto number = in.u16v();
      if (!number) return std::nullopt;
      level = std::min<int>(*number, pptLevels - 1);
    }
    PptParagraphStyle paragraph;
    PptCharacterStyle character;
    if (!readParagraphStyle(in, paragraph) || !readCharacterStyle(in, character)) return std::nullopt;
    out.paragraphs[static_cast<size_t>(level)] = paragraph;
    out.characters[static_cast<size_t>(level)] = character;
  }
  // A level gives what differs from the one above it.
  for (size_t level = 1; level < pptLevels; ++level) {
    // Going upwards matters: the level before is already complete, so values pass down through
    // several levels. Levels the record did not give end up equal to the last one before them.
    out.paragraphs[level].fillFrom(out.paragraphs[level - 1]);
    out.characters[level].fillFrom(out.characters[level - 1]);
  }
  return out;
}

std::optional<PptRuler> parseRuler(QByteArrayView body) {
  Reader in(body);
  const auto masks = in.u32v();
  if (!masks) return std::nullopt;
  const quint32 m = *masks;
  // The level count is stored before the default tab size, although its bit is the higher one.
  if ((m & rulerLevels) && !in.skip(2)) return std::nullopt;
  if ((m & rulerDefaultTabSize) && !in.skip(2)) return std::nullopt;
  if (m & rulerTabStops) {
    const auto count = in.u16v();
    if (!count || !in.skip(qsizetype(*count) * 4)) return std::nullopt;
  }
  PptRuler out;
  for (int level = 0; level < pptLevels; ++level) {
    // Each level has its own bit, one place further left: margins use 0x8 to 0x80 and indents
    // 0x100 to 0x1000. A level's margin comes just before its indent, and levels without a bit
    // stay unset.
    if (m & (rulerLeftMargin1 << level)) {
      const auto v = in.i16v();
      if (!v) return std::nullopt;
      out.leftMargin[static_cast<size_t>(level)] = *v;
    }
    if (m & (rulerIndent1 << level)) {
      const auto v = in.i16v();
      if (!v) return std::nullopt;
      out.indent[static_cast<size_t>(level)] = *v;
    }
  }
  return out;
}

qint64 masterUnitsToEmu(qint64 masterUnits) {
  // 1587.5 EMU per master unit: round half away from zero.
  const qint64 scaled = masterUnits * emuPerInch * 2 / masterUnitsPerInch;
  return scaled >= 0 ? (scaled + 1) / 2 : -((-scaled + 1) / 2);
}

namespace {
// An index that is unset or outside the list gives an empty name rather than failing.
QString fontAt(const std::vector<QString>& fonts, const std::optional<int>& index) {
  if (!index || *index < 0 || static_cast<size_t>(*index) >= fonts.size()) return QString();
  return fonts[static_cast<size_t>(*index)];
}

// The run covering a stored character, by counts; the last when past them all.
template <typename Run>
const Run* runAt(const std::vector<Run>& runs, int stored) {
  int start = 0;
  for (const Run& r : runs) {
    if (stored < start + r.count) return &r;
    start += r.count;
  }
  return runs.empty() ? nullptr : &runs.back();
}
}  // namespace

TextLook pptTextLook(const QString& text, const std::vector<int>& positions, int storedLength,
                     QByteArrayView style, QByteArrayView ruler,
                     const std::vector<const PptMasterStyle*>& masters, const std::vector<QString>& fonts) {
  TextLook look = plainTextLook(text);
  // There must be one position for each stored character plus one for the end; otherwise runs
  // cannot be mapped and the text stays plain.
  if (positions.size() != static_cast<size_t>(storedLength) + 1) return look;
  const std::optional<PptTextStyle> own =
      style.isEmpty() ? std::nullopt : parseTextStyle(style, storedLength);
  const std::optional<PptRuler> margins = ruler.isEmpty() ? std::nullopt : parseRuler(ruler);
  // Where a text position was stored: the first stored character landing at or after it.
  auto storedAt = [&](int at) {
    // The binary search needs positions in ascending order. With positions 0, 1, 1, 5, text
    // position 1 gives stored character 1 and text position 3 gives stored character 3.
    return static_cast<int>(std::lower_bound(positions.begin(), positions.end(), at) - positions.begin());
  };
  auto levelAt = [&](int stored) {
    const auto* run = own ? runAt(own->paragraphs, stored) : nullptr;
    return run ? std::clamp(run->level, 0, pptLevels - 1) : 0;
  };
  auto characterStyleAt = [&](int stored, const PptCharacterStyle* base) {
    PptCharacterStyle cf = base ? *base : PptCharacterStyle{};
    // The base's values are already in place, so masters only add what it leaves open, at the
    // level of the paragraph holding this character.
    for (const PptMasterStyle* m : masters) cf.fillFrom(m->characters[static_cast<size_t>(levelAt(stored))]);
    return cf;
  };

  for (ParagraphLook& p : look.paragraphs) {
    const int stored = storedAt(p.start);
    const int level = levelAt(stored);
    const auto* run = own ? runAt(own->paragraphs, stored) : nullptr;
    PptParagraphStyle pf = run ? run->style : PptParagraphStyle{};
    if (margins) {
      // Wrapping the ruler's margins in a style lets the usual filling rank them below the
      // paragraph's own values and above the masters', which are filled in next.
      PptParagraphStyle ruled;
      ruled.leftMargin = margins->leftMargin[static_cast<size_t>(level)];
      ruled.indent = margins->indent[static_cast<size_t>(level)];
      pf.fillFrom(ruled);
    }
    for (const PptMasterStyle* m : masters) pf.fillFrom(m->paragraphs[static_cast<size_t>(level)]);
    const auto* firstRun = own ? runAt(own->characters, stored) : nullptr;
    const PptCharacterStyle cf = characterStyleAt(stored, firstRun ? &firstRun->style : nullptr);

    p.level = level;
    const int leftMargin = pf.leftMargin.value_or(0);
    p.marginLeft = masterUnitsToEmu(leftMargin);
    // The file measures both from the same edge, while the look wants the indent relative to the
    // margin. A margin of 216 with an indent of 0 gives 342900 and -342900 EMU, a hanging bullet.
    // An unset indent gives 0.
    p.indent = masterUnitsToEmu(pf.indent.value_or(leftMargin) - leftMargin);
    const int align = pf.align.value_or(0);
    p.align = align == alignCentre    ? ParagraphLook::Align::Centre
              : align == alignRight   ? ParagraphLook::Align::Right
              : align >= alignJustify ? ParagraphLook::Align::Justify
                                      : ParagraphLook::Align::Left;
    // Points become hundredths of a point, so 18 gives 1800; 0 means no size was found.
    p.defaultSize = cf.size.value_or(0) * 100;
    if (const int spacing = pf.lineSpacing.value_or(100); spacing > 0) p.lineSpacingPercent = spacing;
    // The result is in hundredths of a point. A percentage is of one line: 20 at size 1800 gives
    // 1800 * 1.2 * 20 / 100 = 432. Negative values are master units: -40 gives 40 * 100 / 8 = 500.
    // The size must therefore be set first.
    if (const int before = pf.spaceBefore.value_or(0); before > 0)
      p.spaceBefore = static_cast<int>(p.defaultSize * singleLineSpacing * before / 100);
    else if (before < 0)
      p.spaceBefore = -before * 100 / masterUnitsPerPoint;
    if (pf.hasBullet.value_or(false)) {
      p.bullet.kind = BulletLook::Kind::Character;
      const char16_t c = pf.bulletCharacter.value_or(defaultBullet);
      p.bullet.character = QString(QChar(c ? c : defaultBullet));
      // A bullet without a font of its own takes that of the paragraph's first character.
      p.bullet.font = pf.bulletFont ? fontAt(fonts, pf.bulletFont) : fontAt(fonts, cf.font);
      if (const int size = pf.bulletSize.value_or(100); size > 0) p.bullet.sizePercent = size;
    }
  }

  // The character runs, from stored characters to the text's.
  int stored = 0;
  const int end = static_cast<int>(text.size());
  // Without own runs, a single empty run over the whole text lets the masters' formatting through
  // the same loop.
  const std::vector<PptTextStyle::CharacterRun> plain = {{storedLength + 1, {}}};
  for (const PptTextStyle::CharacterRun& r : own ? own->characters : plain) {
    // Counts include the closing mark, so both ends are held to storedLength, the index of the end
    // position.
    const int from = positions[static_cast<size_t>(std::min(stored, storedLength))];
    const int to = positions[static_cast<size_t>(std::min(stored + r.count, storedLength))];
    const PptCharacterStyle cf = characterStyleAt(stored, &r.style);
    // Advances before the skip below, so a run that draws nothing still moves the next one on.
    stored += r.count;
    // A run over the closing mark alone, or over characters that land on no text, has nothing to
    // draw.
    if (to <= from || from >= end) continue;
    RunLook run;
    run.start = from;
    run.length = std::min(to, end) - from;
    run.size = cf.size.value_or(0) * 100;
    run.font = fontAt(fonts, cf.font);
    run.symbolFont = fontAt(fonts, cf.symbolFont);
    run.bold = cf.bold.value_or(false);
    run.italic = cf.italic.value_or(false);
    run.underline = cf.underline.value_or(false);
    look.runs.push_back(std::move(run));
  }
  return look;
}
