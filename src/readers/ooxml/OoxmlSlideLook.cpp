// How the slides of a .pptx look, read for the slide viewer. The texts are
// collected by the same rules as the text reader's (runs and fields, line
// breaks as VT, paragraphs joined by CR, the first branch of markup
// compatibility); the caller still checks them against what was searched.
#include "readers/ooxml/OoxmlSlideLook.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "base/Failure.h"
#include "readers/Deck.h"
#include "readers/GroupFrame.h"
#include "readers/ooxml/DiagramReader.h"
#include "readers/ooxml/DrawingText.h"
#include "readers/ooxml/OoxmlParts.h"
#include "readers/ooxml/PlaceholderKind.h"
#include "readers/ooxml/ShapeElements.h"
#include "readers/ooxml/XmlScanner.h"

namespace {

using Ns = XmlScanner::Ns;

// Outline levels a list style describes (lvl1pPr to lvl9pPr).
constexpr int levelCount = 9;
// What the format takes where nothing in the file says otherwise.
constexpr int defaultTextSize = 1800;
// Used for a buChar without a char attribute, for picture bullets, and for a character bullet
// whose character no style in the chain gives.
constexpr int defaultBulletCharacter = 0x2022;
// Angles are written in 60000ths of a degree, percentages in 1000ths.
constexpr double angleUnit = 60000.0;
// The divisions by this are whole-number ones, so fractions are dropped: a value of 112500 becomes
// 112 percent.
constexpr int percentUnit = 1000;
// A line at single spacing, as a multiple of the text's size.
constexpr double singleLineSpacing = 1.2;
// Font sizes the format allows, in hundredths of a point.
constexpr int smallestTextSize = 100, largestTextSize = 400000;

// Takes the other value only where none is set yet. Merging must therefore run from the nearest
// style to the farthest. A value that is set counts even when it is false, 0 or an empty string.
template <typename T>
void fill(std::optional<T>& mine, const std::optional<T>& theirs) {
  if (!mine) mine = theirs;
}

// What one element says about its characters. An empty optional means "not said here", which is
// not the same as false: bold="0" on a run must still beat a bold list style.
struct RunStyle {
  std::optional<int> size;
  std::optional<bool> bold, italic, underline;
  std::optional<QString> font, symbolFont;

  void fillFrom(const RunStyle& o) {
    fill(size, o.size), fill(bold, o.bold), fill(italic, o.italic), fill(underline, o.underline);
    fill(font, o.font), fill(symbolFont, o.symbolFont);
  }
};

// One outline level's paragraph settings, again with empty meaning "not said here". The same type
// serves a paragraph's own a:pPr and the levels of list styles, so readParagraph can lay one over
// the other with fillFrom.
struct LevelStyle {
  std::optional<qint64> marginLeft, indent;
  std::optional<ParagraphLook::Align> align;
  std::optional<bool> rightToLeft;
  // Space before a paragraph: in hundredths of a point, or in percent of its line.
  std::optional<int> spaceBefore, spaceBeforePercent, lineSpacing;
  // Kind and content are kept apart: None is an explicit "no bullet" that stops inheritance, while
  // an empty optional lets a farther style decide.
  std::optional<BulletLook::Kind> bullet;
  std::optional<QString> bulletCharacter, bulletFont, numbering;
  std::optional<int> startAt, bulletSize;
  RunStyle run;

  // Call it from the nearest style outwards. What is already set here is never replaced, so
  // swapping two calls changes the result.
  void fillFrom(const LevelStyle& o) {
    fill(marginLeft, o.marginLeft), fill(indent, o.indent), fill(align, o.align);
    fill(rightToLeft, o.rightToLeft), fill(lineSpacing, o.lineSpacing);
    // The two forms count as one setting. If this style says 50 percent and the farther one 600
    // hundredths of a point, the 600 must stay out, because readParagraph prefers the absolute
    // form and would pick the farther style.
    if (!spaceBefore && !spaceBeforePercent)
      spaceBefore = o.spaceBefore, spaceBeforePercent = o.spaceBeforePercent;
    // The kind of bullet and what it shows go together.
    if (!bullet) {
      // If the farther style names no kind either, bullet stays empty and the next style in the
      // chain gets its turn.
      bullet = o.bullet;
      fill(bulletCharacter, o.bulletCharacter), fill(numbering, o.numbering), fill(startAt, o.startAt);
    }
    // Font and size are inherited independently of the kind, so a level may set just a buFont and
    // still take its buChar from a farther style.
    fill(bulletFont, o.bulletFont), fill(bulletSize, o.bulletSize);
    run.fillFrom(o.run);
  }
};

// Index 0 holds lvl1pPr. A paragraph's lvl attribute counts from 0 as well, so it indexes this
// array directly.
struct ListStyle {
  std::array<LevelStyle, levelCount> levels;
};

// The settings of an a:bodyPr before inheritance. Table cells also borrow the type to hold their
// margins and anchor until the cell's text has been read.
struct BodyStyle {
  std::optional<qint64> insetLeft, insetTop, insetRight, insetBottom;
  std::optional<TextLook::Anchor> anchor;
  std::optional<bool> wrap, shrink;
  std::optional<int> fontScale, lineReduction, rotation;

  void fillFrom(const BodyStyle& o) {
    fill(insetLeft, o.insetLeft), fill(insetTop, o.insetTop), fill(insetRight, o.insetRight);
    fill(insetBottom, o.insetBottom), fill(anchor, o.anchor), fill(wrap, o.wrap);
    // These three move together, as readBodyStyle sets them together. Otherwise a near noAutofit
    // could end up with the font scale of a farther normAutofit.
    if (!shrink) shrink = o.shrink, fontScale = o.fontScale, lineReduction = o.lineReduction;
    fill(rotation, o.rotation);
  }
};

// One placeholder of a layout or master. The chains built while a slide is read point into body
// and list, so the vector holding these entries must not change during that time.
struct PlaceholderStyle {
  std::string type;  // "obj" when the file names none, as the text reader takes it
  long index = 0;
  BodyStyle body;
  ListStyle list;
};

// A missing attribute and an unknown spelling both give nullopt, so in either case the inherited
// value applies rather than false.
std::optional<bool> booleanAttribute(const XmlScanner& xml, std::string_view name) {
  const auto raw = xml.attribute(name);
  if (!raw) return std::nullopt;
  if (*raw == "1" || *raw == "true") return true;
  if (*raw == "0" || *raw == "false") return false;
  return std::nullopt;
}

std::optional<QString> textAttribute(const XmlScanner& xml, std::string_view name) {
  const auto text = xml.attributeText(name);
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

// Sets just what the element says and leaves other fields of out alone. Attributes are read before
// the children, because nextChild moves the scanner off the element.
void readRunStyle(XmlScanner& xml, RunStyle& out) {
  if (const auto size = integerAttribute(xml, "sz"))
    out.size = static_cast<int>(std::clamp<qint64>(*size, smallestTextSize, largestTextSize));
  if (const auto b = booleanAttribute(xml, "b")) out.bold = *b;
  if (const auto i = booleanAttribute(xml, "i")) out.italic = *i;
  // Each underline style other than "none", such as "dbl" or "wavy", becomes a plain underline. An
  // explicit "none" is stored as false and so switches an inherited underline off.
  if (const auto u = xml.attribute("u")) out.underline = *u != "none";
  const int depth = xml.depth();
  while (xml.nextChild(depth)) {
    if (xml.is(Ns::Drawing, "latin")) {
      // An empty typeface counts as not given, so a farther style's font can still come through.
      if (auto face = textAttribute(xml, "typeface"); face && !face->isEmpty()) out.font = *face;
    } else if (xml.is(Ns::Drawing, "sym")) {
      if (auto face = textAttribute(xml, "typeface"); face && !face->isEmpty()) out.symbolFont = *face;
    }
  }
}

// A paragraph's properties (a:pPr, a:lvlNpPr, a:defPPr); `level` receives its lvl.
void readLevelStyle(XmlScanner& xml, LevelStyle& out, int* level = nullptr) {
  // Attributes first, then children: once nextChild has been called, the scanner no longer stands
  // on the properties element.
  if (const auto v = integerAttribute(xml, "marL")) out.marginLeft = *v;
  if (const auto v = integerAttribute(xml, "indent")) out.indent = *v;
  if (const auto v = booleanAttribute(xml, "rtl")) out.rightToLeft = *v;
  // An unknown value is stored as Left rather than left empty, so it also overrides an inherited
  // alignment. Distributed text is shown as justified.
  if (const auto algn = xml.attribute("algn")) {
    out.align = *algn == "ctr"                       ? ParagraphLook::Align::Centre
                : *algn == "r"                       ? ParagraphLook::Align::Right
                : *algn == "just" || *algn == "dist" ? ParagraphLook::Align::Justify
                                                     : ParagraphLook::Align::Left;
  }
  // Only a paragraph's own a:pPr passes a pointer here; in list styles the level follows from the
  // element's name. The clamp to 0 to 8 is what lets readParagraph index ListStyle::levels without
  // a further check.
  if (level)
    if (const auto v = integerAttribute(xml, "lvl"))
      *level = static_cast<int>(std::clamp<qint64>(*v, 0, levelCount - 1));
  const int depth = xml.depth();
  while (xml.nextChild(depth)) {
    if (xml.ns() != Ns::Drawing) continue;
    const std::string_view local = xml.localName();
    // Both elements wrap their value in a child whose name gives the unit. Line spacing is taken
    // only from spcPct, for example 90000 as 90; given in points it stays unset and is inherited.
    if (local == "lnSpc" || local == "spcBef") {
      const bool line = local == "lnSpc";
      const int inner = xml.depth();
      while (xml.nextChild(inner)) {
        const auto value = integerAttribute(xml, "val");
        if (!value) continue;
        if (line && xml.is(Ns::Drawing, "spcPct")) out.lineSpacing = static_cast<int>(*value / percentUnit);
        // Setting one form clears the other, so a style holds at most one of them, as fillFrom and
        // readParagraph expect.
        if (!line && xml.is(Ns::Drawing, "spcPts"))
          out.spaceBefore = static_cast<int>(*value), out.spaceBeforePercent.reset();
        if (!line && xml.is(Ns::Drawing, "spcPct"))
          out.spaceBeforePercent = static_cast<int>(*value / percentUnit), out.spaceBefore.reset();
      }
    } else if (local == "buNone") {
      out.bullet = BulletLook::Kind::None;
    } else if (local == "buChar") {
      out.bullet = BulletLook::Kind::Character;
      out.bulletCharacter = textAttribute(xml, "char").value_or(QString(QChar(defaultBulletCharacter)));
    } else if (local == "buBlip") {
      out.bullet = BulletLook::Kind::Character;  // a picture bullet: a plain one shows where it is
      out.bulletCharacter = QString(QChar(defaultBulletCharacter));
    } else if (local == "buAutoNum") {
      out.bullet = BulletLook::Kind::Number;
      out.numbering = textAttribute(xml, "type").value_or(QStringLiteral("arabicPeriod"));
      // Numbers start at 1 or above: a startAt of 0 becomes 1, as does a missing one.
      out.startAt =
          static_cast<int>(std::clamp<qint64>(integerAttribute(xml, "startAt").value_or(1), 1, 32767));
    } else if (local == "buFont") {
      // Unlike a run's font, an empty typeface is kept here. It then means the same as buFontTx:
      // the bullet follows the text's font.
      if (auto face = textAttribute(xml, "typeface")) out.bulletFont = *face;
    } else if (local == "buFontTx") {
      // Set to an empty string rather than left unset, because a set value keeps fillFrom from
      // bringing in a farther style's buFont.
      out.bulletFont = QString();
    } else if (local == "buSzPct") {
      if (const auto v = integerAttribute(xml, "val")) out.bulletSize = static_cast<int>(*v / percentUnit);
    } else if (local == "buSzTx") {
      // Said outright as 100 percent for the same reason: left empty, an inherited buSzPct would
      // apply.
      out.bulletSize = 100;
    } else if (local == "defRPr") {
      // These run settings are defaults for the level; readParagraph lays them beneath each run's
      // own a:rPr.
      readRunStyle(xml, out.run);
    }
  }
}

// Reads an a:lstStyle or one of the elements built like it (titleStyle, bodyStyle, otherStyle,
// defaultTextStyle). Elements that are neither defPPr nor lvl1pPr to lvl9pPr are passed over.
void readListStyle(XmlScanner& xml, ListStyle& out) {
  LevelStyle common;
  const int depth = xml.depth();
  while (xml.nextChild(depth)) {
    if (xml.ns() != Ns::Drawing) continue;
    const std::string_view local = xml.localName();
    if (local == "defPPr") {
      readLevelStyle(xml, common);
    } else if (local.size() == 7 && local.substr(0, 3) == "lvl" && local.substr(4) == "pPr" &&
               local[3] >= '1' && local[3] <= '9') {
      // The digit picks the array entry: lvl3pPr gives '3' - '1' = 2.
      readLevelStyle(xml, out.levels[static_cast<size_t>(local[3] - '1')]);
    }
  }
  // The common properties go beneath the levels only after the loop, so a level's own value wins
  // wherever defPPr stands in the element.
  for (LevelStyle& level : out.levels) level.fillFrom(common);
}

// Fills in just what the a:bodyPr says. For text on a slide, readTextBody then adds the
// placeholder styles of the layout and master beneath it.
void readBodyStyle(XmlScanner& xml, BodyStyle& out) {
  if (const auto v = integerAttribute(xml, "lIns")) out.insetLeft = *v;
  if (const auto v = integerAttribute(xml, "tIns")) out.insetTop = *v;
  if (const auto v = integerAttribute(xml, "rIns")) out.insetRight = *v;
  if (const auto v = integerAttribute(xml, "bIns")) out.insetBottom = *v;
  if (const auto anchor = xml.attribute("anchor"))
    out.anchor = *anchor == "ctr" ? TextLook::Anchor::Middle
                 : *anchor == "b" ? TextLook::Anchor::Bottom
                                  : TextLook::Anchor::Top;
  if (const auto wrap = xml.attribute("wrap")) out.wrap = *wrap != "none";
  // Values not named here, "vert" among them, turn the text by 90 degrees. "horz" is stored as 0
  // rather than left empty, so it can undo a rotation set by the layout.
  if (const auto vert = xml.attribute("vert"))
    out.rotation = *vert == "vert270" ? 270 : (*vert == "horz" || *vert == "wordArtVertRtl") ? 0 : 90;
  const int depth = xml.depth();
  while (xml.nextChild(depth)) {
    if (xml.is(Ns::Drawing, "normAutofit")) {
      // Both numbers stay in 1000ths of a percent, unlike line spacing and bullet size. A bare
      // normAutofit gives 100000 and 0, which is full size and no reduction; a fontScale of 62500
      // means 62.5 percent.
      out.shrink = true;
      out.fontScale = static_cast<int>(
          std::clamp<qint64>(integerAttribute(xml, "fontScale").value_or(100000), 1000, 100000));
      out.lineReduction =
          static_cast<int>(std::clamp<qint64>(integerAttribute(xml, "lnSpcReduction").value_or(0), 0, 90000));
    } else if (xml.is(Ns::Drawing, "noAutofit") || xml.is(Ns::Drawing, "spAutoFit")) {
      // Neither of these makes the text smaller. All three values are set so that a normAutofit on
      // the layout or master does not come through.
      out.shrink = false;
      out.fontScale = 100000;
      out.lineReduction = 0;
    }
  }
}

// An a:xfrm or p:xfrm as written. For a group, child is the coordinate space in which its members
// give their boxes.
struct Xfrm {
  std::optional<ShapeBox> box;
  std::optional<ShapeBox> child;
  double rotation = 0;
  bool flipH = false, flipV = false;
};

Xfrm readXfrm(XmlScanner& xml) {
  Xfrm out;
  // Written 5400000, the rotation becomes 90 degrees.
  out.rotation = static_cast<double>(integerAttribute(xml, "rot").value_or(0)) / angleUnit;
  out.flipH = booleanAttribute(xml, "flipH").value_or(false);
  out.flipV = booleanAttribute(xml, "flipV").value_or(false);
  std::optional<qint64> x, y, cx, cy, chx, chy, chcx, chcy;
  const int depth = xml.depth();
  while (xml.nextChild(depth)) {
    if (xml.is(Ns::Drawing, "off")) {
      x = integerAttribute(xml, "x"), y = integerAttribute(xml, "y");
    } else if (xml.is(Ns::Drawing, "ext")) {
      cx = integerAttribute(xml, "cx"), cy = integerAttribute(xml, "cy");
    } else if (xml.is(Ns::Drawing, "chOff")) {
      chx = integerAttribute(xml, "x"), chy = integerAttribute(xml, "y");
    } else if (xml.is(Ns::Drawing, "chExt")) {
      chcx = integerAttribute(xml, "cx"), chcy = integerAttribute(xml, "cy");
    }
  }
  // A box needs all four numbers. With one missing or unreadable there is no box, and the shape
  // gets no place from it.
  if (x && y && cx && cy) out.box = ShapeBox{*x, *y, *cx, *cy};
  if (chx && chy && chcx && chcy) out.child = ShapeBox{*chx, *chy, *chcx, *chcy};
  return out;
}

// The placeholders of a layout's or master's shape tree, with the styles they pass on.
void readPlaceholders(XmlScanner& xml, int depth, std::vector<PlaceholderStyle>& out) {
  // Branches of markup compatibility are read by recursion into the same list, so file order is
  // kept. That order matters, as the lookups below fall back on the first match.
  while (xml.nextChild(depth)) {
    if (xml.is(Ns::MarkupCompatibility, "AlternateContent")) {
      readAlternateContent(xml, [&](int branch) { readPlaceholders(xml, branch, out); });
      continue;
    }
    // Only p:sp elements directly on this level count; groups are not entered.
    if (!xml.is(Ns::Presentation, "sp")) continue;
    PlaceholderStyle style;
    bool placeholder = false;
    const int shapeDepth = xml.depth();
    while (xml.nextChild(shapeDepth)) {
      if (xml.is(Ns::Presentation, "nvSpPr")) {
        const int nvDepth = xml.depth();
        while (xml.nextChild(nvDepth)) {
          if (!xml.is(Ns::Presentation, "nvPr")) continue;
          const int nvPrDepth = xml.depth();
          while (xml.nextChild(nvPrDepth)) {
            if (!xml.is(Ns::Presentation, "ph")) continue;
            placeholder = true;
            // The defaults must stay the same as in readNonVisual, because layoutPlaceholder
            // compares type and index from both.
            style.type = xml.attributeText("type").value_or("obj");
            style.index = static_cast<long>(integerAttribute(xml, "idx").value_or(0));
          }
        }
      } else if (xml.is(Ns::Presentation, "txBody")) {
        const int bodyDepth = xml.depth();
        while (xml.nextChild(bodyDepth)) {
          if (xml.is(Ns::Drawing, "bodyPr")) readBodyStyle(xml, style.body);
          if (xml.is(Ns::Drawing, "lstStyle")) readListStyle(xml, style.list);
        }
      }
    }
    // Styles are collected before it matters whether the shape is a placeholder at all; those of
    // ordinary shapes are dropped here.
    if (placeholder) out.push_back(std::move(style));
  }
}

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// One type serves three sources. A layout fills placeholders and master; a master fills
// placeholders, the three text styles and the fonts; the presentation fills only other. Fields a
// source does not fill stay empty and add nothing to a chain.
struct OoxmlSlideLook::Styles {
  std::vector<PlaceholderStyle> placeholders;
  // A master's text styles; the presentation's default text style is its `other`.
  ListStyle title, body, other;
  QString majorFont, minorFont;  // a master's theme fonts
  std::string master;            // a layout's master part
};

namespace {

using Styles = OoxmlSlideLook::Styles;

// The placeholder of a layout that a slide's placeholder takes after: the
// one with the same index (the same type among those), else the first of the
// same type; on a master, the one of the same kind.
const PlaceholderStyle* layoutPlaceholder(const Styles* layout, const std::string& type, long index) {
  if (!layout) return nullptr;
  const PlaceholderStyle* match = nullptr;
  // The first entry with the index is taken, and a later one replaces it only if its type fits
  // too. For "body" with index 1, the entries ("obj", 1) and ("body", 1) give the second; with
  // ("obj", 1) alone, that one is used despite its type.
  for (const PlaceholderStyle& p : layout->placeholders)
    if (p.index == index && (!match || p.type == type)) match = &p;
  if (match) return match;
  // Reached only when no entry has the index, so an index match beats a type match.
  for (const PlaceholderStyle& p : layout->placeholders)
    if (p.type == type) return &p;
  return nullptr;
}

// Compares kinds rather than raw types, so different types that masterPlaceholderKind maps to one
// kind share a master placeholder. The index plays no part, and the first match wins.
const PlaceholderStyle* masterPlaceholder(const Styles* master, const std::string& type) {
  if (!master) return nullptr;
  const std::string_view kind = masterPlaceholderKind(type);
  for (const PlaceholderStyle& p : master->placeholders)
    if (masterPlaceholderKind(p.type) == kind) return &p;
  return nullptr;
}

// Reads the shape tree of one slide into its look.
class SlideTreeReader {
 public:
  // The texts of the diagram whose data part a relationship id of the slide names.
  using DiagramTexts = std::function<std::vector<DiagramText>(const std::string& dataRelationship)>;

  // Keeps references and pointers to what it is given, so the scanner, styles and look must
  // outlive the reader. The layout and master may be null; the presentation's styles must exist.
  SlideTreeReader(XmlScanner& xml, const Styles* layout, const Styles* master, const Styles& presentation,
                  SlideLook& out, DiagramTexts diagramTexts)
      : m_xml(xml),
        m_layout(layout),
        m_master(master),
        m_presentation(presentation),
        m_out(out),
        m_diagramTexts(std::move(diagramTexts)) {}

  // The top-level shapes of the tree open at `depth`, numbered on from m_topLevel.
  void readTree(int depth) {
    while (m_xml.nextChild(depth)) {
      if (isShapeElement(m_xml.ns(), m_xml.localName())) {
        // Counting starts at 1. The number is raised once per top-level shape, never for a group's
        // members, which are told apart by their SlidePlace.
        readShape(++m_topLevel, SlidePlace(), nullptr);
      } else if (m_xml.is(Ns::MarkupCompatibility, "AlternateContent")) {
        // The branch goes through the same method, so its shapes continue the numbering as if they
        // stood directly in the tree.
        readAlternateContent(m_xml, [&](int branch) { readTree(branch); });
      }
    }
  }

 private:
  // The styles a text takes after, nearest first.
  struct Chain {
    // Borrowed pointers, into the Styles objects or to the local list of readTextBody. A chain
    // must not be kept longer than these.
    std::vector<const ListStyle*> lists;
    std::vector<const BodyStyle*> bodies;
  };

  // Builds the order that fillFrom relies on: for a placeholder, the layout's, the master's, the
  // master's text style, then the presentation's default.
  Chain chainOf(bool placeholder, const std::string& type, long index) const {
    Chain chain;
    if (placeholder) {
      const PlaceholderStyle* onLayout = layoutPlaceholder(m_layout, type, index);
      // The layout's type is preferred, because a slide often names a placeholder by index alone.
      // A slide's "obj" with index 1 that matches a "body" on the layout thereby finds the
      // master's body placeholder.
      const PlaceholderStyle* onMaster = masterPlaceholder(m_master, onLayout ? onLayout->type : type);
      for (const PlaceholderStyle* p : {onLayout, onMaster})
        if (p) chain.lists.push_back(&p->list), chain.bodies.push_back(&p->body);
      if (m_master) {
        const std::string_view kind = masterPlaceholderKind(type);
        chain.lists.push_back(kind == "title"  ? &m_master->title
                              : kind == "body" ? &m_master->body
                                               : &m_master->other);
      }
      chain.lists.push_back(&m_presentation.other);
    } else {
      // Other text asks the presentation's default style before the master's. It gets no body
      // styles, so insets and anchor not given in its own bodyPr fall back to fixed defaults.
      chain.lists.push_back(&m_presentation.other);
      if (m_master) chain.lists.push_back(&m_master->other);
    }
    return chain;
  }

  // A typeface as drawn: the theme's for a theme font ("+mj-lt", "+mn-ea", ...)
  // and for none at all, as the presentation application takes it.
  QString themed(const QString& face) const {
    // Without a master there is no theme to look in, so a name such as "+mj-lt" comes back
    // unchanged.
    if (!m_master) return face;
    if (face.isEmpty()) return m_master->minorFont;
    if (face.startsWith(QLatin1String("+mj"))) return m_master->majorFont;
    if (face.startsWith(QLatin1String("+mn"))) return m_master->minorFont;
    return face;
  }

  // Adds the shape's entry first and completes it while reading the children, so a group comes
  // before its members in the list. Members are read by recursion, with frame pointing to the
  // group around them; it is null at the top level.
  void readShape(int shapeNumber, const SlidePlace& where, const GroupFrame* frame) {
    const std::string_view local = m_xml.localName();
    const bool isSp = local == "sp", isGroup = local == "grpSp", isFrame = local == "graphicFrame";
    // The entry is remembered by index, not by reference: reading members pushes onto the same
    // vector, which may move its elements.
    const size_t at = m_out.shapes.size();
    {
      ShapeLook look;
      look.shape = shapeNumber;
      look.where = where;
      look.kind = isGroup            ? ShapeLook::Kind::Group
                  : isFrame          ? ShapeLook::Kind::Object
                  : local == "cxnSp" ? ShapeLook::Kind::Line
                  : local == "pic"   ? ShapeLook::Kind::Picture
                  : isSp             ? ShapeLook::Kind::Shape
                                     : ShapeLook::Kind::Object;
      m_out.shapes.push_back(std::move(look));
    }
    bool placeholder = false, textBox = false, media = false;
    std::string type;
    long index = 0;
    Xfrm xfrm;
    std::optional<GroupFrame> group;  // a group's frame, made before its first member
    int members = 0;
    std::string diagram;  // a diagram's data relationship
    Placement onSlide;
    // Turns the xfrm read so far into a place on the slide, so it must run after the xfrm and, in
    // a group, before the first member.
    auto place = [&] {
      ShapeLook& look = m_out.shapes[at];
      if (!xfrm.box) return;
      const Placement own{*xfrm.box, xfrm.rotation, xfrm.flipH, xfrm.flipV};
      // The enclosing frame already holds its placement on the slide, so one step is enough at any
      // depth of nesting.
      onSlide = frame ? placeInGroup(own, *frame) : own;
      look.placed = true;
      look.box = onSlide.box;
      look.rotation = onSlide.rotation;
      // Without a child space of its own, a group uses its box for it, so members are not scaled
      // by this group.
      if (isGroup) group = GroupFrame{onSlide, xfrm.child.value_or(*xfrm.box)};
    };
    // Makes the group's frame when the first member turns up; later members reuse it. This relies
    // on grpSpPr standing before the members in the file.
    auto member = [&] {
      if (!group) {
        place();
        // A group without a frame of its own leaves its members as they are written.
        if (!group)
          group = GroupFrame{frame ? frame->placement : Placement{}, frame ? frame->child : ShapeBox{}};
      }
      // The member keeps the top-level shape's number and gets its own from the place, counted
      // from 1. The pointer to the local frame is good for this call, which returns before the
      // group does.
      readShape(shapeNumber, SlidePlace::groupMember(where, ++members), &*group);
    };
    // A group with members is placed by the first of them. Other shapes, and groups without
    // members, are placed after the loop, once their xfrm has been read.
    bool placedYet = false;
    const int depth = m_xml.depth();
    while (m_xml.nextChild(depth)) {
      const Ns ns = m_xml.ns();
      const std::string_view name = m_xml.localName();
      if (isGroup && isShapeElement(ns, name)) {
        placedYet = true;
        member();
        continue;
      }
      if (isGroup && m_xml.is(Ns::MarkupCompatibility, "AlternateContent")) {
        // Members in the branch share the frame and the counter, so their numbers follow on from
        // those outside it.
        readAlternateContent(m_xml, [&](int branch) {
          while (m_xml.nextChild(branch))
            if (isShapeElement(m_xml.ns(), m_xml.localName())) {
              placedYet = true;
              member();
            }
        });
        continue;
      }
      if (isFrame && m_xml.is(Ns::Drawing, "graphic")) {
        readGraphic(at, where, diagram);
        continue;
      }
      if (ns != Ns::Presentation && ns != Ns::PowerPoint2010) continue;
      // Catches nvSpPr, nvPicPr, nvGrpSpPr and the like in one test. The length check keeps out
      // nvPr itself, whose four letters would otherwise match both ends.
      if (name.size() > 4 && name.substr(0, 2) == "nv" && name.substr(name.size() - 2) == "Pr") {
        readNonVisual(placeholder, type, index, textBox, media);
      } else if (name == "spPr" || name == "grpSpPr") {
        // Shapes, pictures and groups keep their a:xfrm inside these properties, while a graphic
        // frame has its xfrm as a direct child, handled in the next branch.
        const int prDepth = m_xml.depth();
        while (m_xml.nextChild(prDepth))
          if (m_xml.is(Ns::Drawing, "xfrm")) xfrm = readXfrm(m_xml);
      } else if (name == "xfrm") {
        xfrm = readXfrm(m_xml);
      } else if (isSp && name == "txBody" && ns == Ns::Presentation) {
        // The chain depends on the placeholder's type and index, so the non-visual properties must
        // have been read by now; they come first in a shape.
        m_out.shapes[at].kind = ShapeLook::Kind::Text;
        TextLook text = readTextBody(chainOf(placeholder, type, index));
        m_out.shapes[at].text = std::move(text);
      }
    }
    if (!placedYet) place();
    ShapeLook& look = m_out.shapes[at];
    // Set last so that it overrides the kind taken from the element: a video is written as a
    // picture with a media reference in its nvPr.
    if (media) look.kind = ShapeLook::Kind::Media;
    // Text boxes and placeholders show only their text; drawn shapes their outline too.
    look.outlined = isSp && !textBox && !placeholder;
    // Left until the end because it needs both the frame's own box and its place on the slide.
    // Without a box, the diagram's texts are not listed.
    if (!diagram.empty() && xfrm.box) addDiagramTexts(shapeNumber, where, diagram, *xfrm.box, onSlide);
  }

  // The texts of a diagram after its frame, each where its shape is drawn
  // (scaled as the frame is on the slide); texts the file keeps only as
  // typed have no place.
  void addDiagramTexts(int shapeNumber, const SlidePlace& where, const std::string& relationship,
                       const ShapeBox& own, const Placement& onSlide) {
    std::vector<DiagramText> texts;
    try {
      texts = m_diagramTexts(relationship);
    } catch (const Failure&) {
      return;  // shown as its frame alone, as it is searched without its texts
    }
    // A frame written 200 wide but drawn 100 wide in a scaled group gives 0.5, so a text at x = 40
    // lands 20 to the right of the frame's edge. A width or height of 0 gives 1 and avoids a
    // division by zero.
    const double sx = own.cx > 0 ? double(onSlide.box.cx) / double(own.cx) : 1.0;
    const double sy = own.cy > 0 ? double(onSlide.box.cy) / double(own.cy) : 1.0;
    int number = 0;
    for (const DiagramText& t : texts) {
      ShapeLook look;
      look.kind = ShapeLook::Kind::Text;
      look.shape = shapeNumber;
      // Texts without a box are counted as well, so the number always matches the position in the
      // list of texts.
      look.where = SlidePlace::diagramText(where, ++number);
      // Drawn as the presentation application lays out a diagram's text,
      // centred in its shape and made smaller until it fits.
      TextLook text = plainTextLook(QString::fromStdString(t.text));
      text.insetLeft = text.insetTop = text.insetRight = text.insetBottom = 0;
      text.anchor = TextLook::Anchor::Middle;
      text.shrinkToFit = true;
      for (ParagraphLook& paragraph : text.paragraphs) paragraph.align = ParagraphLook::Align::Centre;
      look.text = std::move(text);
      if (t.box) {
        look.placed = true;
        look.box = {onSlide.box.x + std::llround(double(t.box->x) * sx),
                    onSlide.box.y + std::llround(double(t.box->y) * sy), std::llround(double(t.box->cx) * sx),
                    std::llround(double(t.box->cy) * sy)};
        look.rotation = onSlide.rotation;
      }
      m_out.shapes.push_back(std::move(look));
    }
  }

  // Collects what the later steps of readShape need. The results are changed only where the
  // matching element is found, so the caller must set their starting values.
  void readNonVisual(bool& placeholder, std::string& type, long& index, bool& textBox, bool& media) {
    const int depth = m_xml.depth();
    while (m_xml.nextChild(depth)) {
      const std::string_view name = m_xml.localName();
      if (name == "cNvSpPr") {
        textBox = booleanAttribute(m_xml, "txBox").value_or(false);
      } else if (name == "nvPr") {
        const int nvPrDepth = m_xml.depth();
        while (m_xml.nextChild(nvPrDepth)) {
          if (m_xml.is(Ns::Presentation, "ph")) {
            placeholder = true;
            type = m_xml.attributeText("type").value_or("obj");
            index = static_cast<long>(integerAttribute(m_xml, "idx").value_or(0));
          } else if (m_xml.is(Ns::Drawing, "videoFile") || m_xml.is(Ns::Drawing, "audioFile") ||
                     m_xml.is(Ns::Drawing, "quickTimeFile")) {
            media = true;
          } else if (m_xml.is(Ns::Presentation, "extLst")) {
            // Newer media are named by a p14:media inside an extension. The outer loop walks the
            // ext elements, the inner one their contents.
            const int extDepth = m_xml.depth();
            while (m_xml.nextChild(extDepth)) {
              const int inner = m_xml.depth();
              while (m_xml.nextChild(inner))
                if (m_xml.is(Ns::PowerPoint2010, "media")) media = true;
            }
          }
        }
      }
    }
  }

  // a:graphic of a graphic frame: a table, chart, diagram (its data
  // relationship to `diagram`) or object.
  void readGraphic(size_t at, const SlidePlace& where, std::string& diagram) {
    const int graphicDepth = m_xml.depth();
    while (m_xml.nextChild(graphicDepth)) {
      if (!m_xml.is(Ns::Drawing, "graphicData")) continue;
      const std::string uri = m_xml.attributeText("uri").value_or(std::string());
      ShapeLook::Kind kind = ShapeLook::Kind::Object;
      // Only the end of the URI is compared, so the differing beginnings used by the variants of
      // the format do not matter. Anything unknown stays an Object.
      if (uri.ends_with("/table")) kind = ShapeLook::Kind::Table;
      if (uri.ends_with("/chart") || uri.ends_with("/chartex")) kind = ShapeLook::Kind::Chart;
      if (uri.ends_with("/diagram")) kind = ShapeLook::Kind::Diagram;
      m_out.shapes[at].kind = kind;
      const int dataDepth = m_xml.depth();
      while (m_xml.nextChild(dataDepth)) {
        if (m_xml.is(Ns::Diagram, "relIds"))
          diagram = m_xml.attributeText("dm", Ns::Relationships).value_or("");
        // The table element itself decides, so its frame becomes a Table whatever the URI said.
        if (!m_xml.is(Ns::Drawing, "tbl")) continue;
        m_out.shapes[at].kind = ShapeLook::Kind::Table;
        m_out.shapes[at].table = readTable(where);
      }
    }
  }

  TableLook readTable(const SlidePlace& where) {
    TableLook table;
    // Cell text inherits as text outside placeholders does. One chain does for the whole table,
    // since readTextBody works on a copy.
    const Chain chain = chainOf(false, std::string(), 0);
    const int tableDepth = m_xml.depth();
    int row = 0;
    while (m_xml.nextChild(tableDepth)) {
      if (m_xml.is(Ns::Drawing, "tblGrid")) {
        // Missing and negative widths become 0 but keep their entry, so that column numbers still
        // match the grid.
        const int gridDepth = m_xml.depth();
        while (m_xml.nextChild(gridDepth))
          if (m_xml.is(Ns::Drawing, "gridCol"))
            table.columns.push_back(std::max<qint64>(0, integerAttribute(m_xml, "w").value_or(0)));
        continue;
      }
      if (!m_xml.is(Ns::Drawing, "tr")) continue;
      ++row;
      table.rows.push_back(std::max<qint64>(0, integerAttribute(m_xml, "h").value_or(0)));
      const int rowDepth = m_xml.depth();
      int column = 0;
      while (m_xml.nextChild(rowDepth)) {
        if (!m_xml.is(Ns::Drawing, "tc")) continue;
        ++column;  // merged cells count too, as the text reader numbers them
        TableLook::Cell cell;
        // SlidePlace counts from 1, the cell's own fields from 0: the third cell of the second row
        // has row 1 and column 2 here, and place (2, 3).
        cell.row = row - 1;
        cell.column = column - 1;
        cell.rowSpan =
            static_cast<int>(std::clamp<qint64>(integerAttribute(m_xml, "rowSpan").value_or(1), 1, 4096));
        cell.columnSpan =
            static_cast<int>(std::clamp<qint64>(integerAttribute(m_xml, "gridSpan").value_or(1), 1, 4096));
        // Remembers that a neighbour's span covers this cell. It is still read and counted, and
        // left out of the list only at the end.
        const bool covered = booleanAttribute(m_xml, "hMerge").value_or(false) ||
                             booleanAttribute(m_xml, "vMerge").value_or(false);
        cell.where = SlidePlace::tableCell(where, row, column);
        // Held back until the cell is complete, because tcPr follows the text body and its margins
        // must replace the insets that the body brought along.
        BodyStyle margins;
        bool hasText = false;
        const int cellDepth = m_xml.depth();
        while (m_xml.nextChild(cellDepth)) {
          if (m_xml.is(Ns::Drawing, "txBody")) {
            // A cell's text is the text of its (usually one) text body.
            TextLook text = readTextBody(chain);
            // The second body's runs and paragraphs count from its own beginning and would not fit
            // the joined text, so the look is rebuilt as plain text and the formatting of both is
            // given up.
            if (hasText) {
              cell.text = plainTextLook(cell.text.text + text.text);
            } else {
              cell.text = std::move(text);
            }
            hasText = true;
          } else if (m_xml.is(Ns::Drawing, "tcPr")) {
            if (const auto v = integerAttribute(m_xml, "marL")) margins.insetLeft = *v;
            if (const auto v = integerAttribute(m_xml, "marR")) margins.insetRight = *v;
            if (const auto v = integerAttribute(m_xml, "marT")) margins.insetTop = *v;
            if (const auto v = integerAttribute(m_xml, "marB")) margins.insetBottom = *v;
            if (const auto anchor = m_xml.attribute("anchor"))
              margins.anchor = *anchor == "ctr" ? TextLook::Anchor::Middle
                               : *anchor == "b" ? TextLook::Anchor::Bottom
                                                : TextLook::Anchor::Top;
          }
        }
        // A cell without a text body gets an empty text, which the margins and anchor below are
        // then applied to.
        if (!hasText) cell.text = plainTextLook(QString());
        if (margins.insetLeft) cell.text.insetLeft = *margins.insetLeft;
        if (margins.insetRight) cell.text.insetRight = *margins.insetRight;
        if (margins.insetTop) cell.text.insetTop = *margins.insetTop;
        if (margins.insetBottom) cell.text.insetBottom = *margins.insetBottom;
        if (margins.anchor) cell.text.anchor = *margins.anchor;
        if (!covered) table.cells.push_back(std::move(cell));
      }
    }
    return table;
  }

  // A stretch of text with just its own formatting. Start and length count UTF-16 units in the
  // whole text, not within the paragraph.
  struct Piece {
    int start = 0, length = 0;
    RunStyle style;
  };
  struct ParagraphState {
    // Gathered in full before anything is resolved, since the level given in a:pPr decides which
    // entry of each list style applies.
    LevelStyle own;
    int level = 0;
    std::vector<Piece> pieces;
    RunStyle end;  // a:endParaRPr
  };

  // Reads one text body. Paragraphs are resolved as they come, so an lstStyle must stand before
  // them; the body properties are merged only after the loop.
  TextLook readTextBody(const Chain& inherited) {
    TextLook look;
    BodyStyle body;
    ListStyle list;
    Chain chain = inherited;
    bool first = true;
    const int depth = m_xml.depth();
    while (m_xml.nextChild(depth)) {
      if (m_xml.is(Ns::Drawing, "bodyPr")) {
        readBodyStyle(m_xml, body);
      } else if (m_xml.is(Ns::Drawing, "lstStyle")) {
        readListStyle(m_xml, list);
        // The text's own list style goes to the front, ahead of those inherited. The pointer to
        // the local list is fine because the copied chain ends with this method too.
        chain.lists.insert(chain.lists.begin(), &list);
      } else if (m_xml.is(Ns::Drawing, "p")) {
        // The separator goes between paragraphs and belongs to neither: "ab" and "c" give "ab\rc",
        // with the paragraphs starting at 0 and 3.
        if (!first) look.text += QChar(u'\r');
        first = false;
        readParagraph(look, chain);
      }
    }
    if (first) look.paragraphs.push_back(ParagraphLook{});  // no paragraph at all: one empty
    // The text's own bodyPr is already in place, so the inherited ones fill only the gaps, layout
    // before master.
    for (const BodyStyle* b : chain.bodies) body.fillFrom(*b);
    // The last resort is the inset a new TextLook starts with, so that default is kept in one
    // place.
    look.insetLeft = body.insetLeft.value_or(look.insetLeft);
    look.insetTop = body.insetTop.value_or(look.insetTop);
    look.insetRight = body.insetRight.value_or(look.insetRight);
    look.insetBottom = body.insetBottom.value_or(look.insetBottom);
    look.anchor = body.anchor.value_or(TextLook::Anchor::Top);
    look.wrap = body.wrap.value_or(true);
    look.shrinkToFit = body.shrink.value_or(false);
    look.fontScale = body.fontScale.value_or(100000);
    look.lineSpacingReduction = body.lineReduction.value_or(0);
    look.rotation = body.rotation.value_or(0);
    return look;
  }

  void readParagraphContent(int depth, TextLook& look, ParagraphState& state) {
    // Appends to the text and the state together. Branches of markup compatibility recurse with
    // the same two objects, so positions stay continuous.
    while (m_xml.nextChild(depth)) {
      if (m_xml.is(Ns::MarkupCompatibility, "AlternateContent")) {
        readAlternateContent(m_xml, [&](int branch) { readParagraphContent(branch, look, state); });
        continue;
      }
      if (m_xml.ns() != Ns::Drawing) continue;
      const std::string_view local = m_xml.localName();
      if (local == "pPr") {
        readLevelStyle(m_xml, state.own, &state.level);
      } else if (local == "r" || local == "fld") {
        // A field is treated like a run: it contributes the text stored in it, and nothing is
        // calculated.
        Piece piece;
        piece.start = static_cast<int>(look.text.size());
        const int runDepth = m_xml.depth();
        while (m_xml.nextChild(runDepth)) {
          if (m_xml.is(Ns::Drawing, "rPr")) {
            readRunStyle(m_xml, piece.style);
          } else if (m_xml.is(Ns::Drawing, "t")) {
            std::string text;
            m_xml.readText(text);
            look.text += fromUtf8(text);
          }
        }
        piece.length = static_cast<int>(look.text.size()) - piece.start;
        // Runs without text are dropped, so their formatting cannot decide the paragraph's size or
        // bullet font through the first piece.
        if (piece.length > 0) state.pieces.push_back(std::move(piece));
      } else if (local == "br") {
        // The line break gets a piece of its own, one character long, so the pieces cover the
        // paragraph without gaps and the break keeps its own size.
        Piece piece;
        piece.start = static_cast<int>(look.text.size());
        piece.length = 1;
        const int brDepth = m_xml.depth();
        while (m_xml.nextChild(brDepth))
          if (m_xml.is(Ns::Drawing, "rPr")) readRunStyle(m_xml, piece.style);
        look.text += QChar(u'\v');
        state.pieces.push_back(std::move(piece));
      } else if (local == "endParaRPr") {
        readRunStyle(m_xml, state.end);
      }
    }
  }

  void readParagraph(TextLook& look, const Chain& chain) {
    ParagraphLook paragraph;
    // Taken before the content is read, so the length below is simply what the text has grown by.
    // An empty paragraph has length 0.
    paragraph.start = static_cast<int>(look.text.size());
    ParagraphState state;
    readParagraphContent(m_xml.depth(), look, state);
    paragraph.length = static_cast<int>(look.text.size()) - paragraph.start;

    // The paragraph's own settings first, then the chain from near to far, in each list at the
    // paragraph's level.
    LevelStyle style = state.own;
    for (const ListStyle* list : chain.lists) style.fillFrom(list->levels[static_cast<size_t>(state.level)]);
    paragraph.level = state.level;
    paragraph.marginLeft = style.marginLeft.value_or(0);
    paragraph.indent = style.indent.value_or(0);
    paragraph.align = style.align.value_or(ParagraphLook::Align::Left);
    paragraph.rightToLeft = style.rightToLeft.value_or(false);
    paragraph.lineSpacingPercent = style.lineSpacing.value_or(100);

    // With no runs to go by, the properties at the paragraph's end set the size and font of an
    // empty paragraph and its bullet.
    RunStyle paragraphRun = state.end;
    paragraphRun.fillFrom(style.run);
    paragraph.defaultSize = paragraphRun.size.value_or(defaultTextSize);
    QString firstFont = themed(paragraphRun.font.value_or(QString()));
    for (size_t i = 0; i < state.pieces.size(); ++i) {
      Piece& piece = state.pieces[i];
      // Fills the run's gaps with the level's defaults, already merged from the whole chain.
      piece.style.fillFrom(style.run);
      RunLook run;
      run.start = piece.start;
      run.length = piece.length;
      run.size = piece.style.size.value_or(defaultTextSize);
      run.font = themed(piece.style.font.value_or(QString()));
      // Stays empty when no symbol font is named; passed through themed, an empty name would
      // become the theme's minor font.
      run.symbolFont = piece.style.symbolFont ? themed(*piece.style.symbolFont) : QString();
      run.bold = piece.style.bold.value_or(false);
      run.italic = piece.style.italic.value_or(false);
      run.underline = piece.style.underline.value_or(false);
      // The first piece replaces the values from the paragraph's end. Its size also sets a
      // percentage space: at 2000 with 50 percent, the space before is 2000 * 1.2 * 50 / 100 =
      // 1200, which is 12 points.
      if (i == 0) paragraph.defaultSize = run.size, firstFont = run.font;
      look.runs.push_back(std::move(run));
    }

    // A share of the line: its first text's size, as single spacing is for the presentation application.
    paragraph.spaceBefore =
        style.spaceBefore ? *style.spaceBefore
        : style.spaceBeforePercent
            ? static_cast<int>(paragraph.defaultSize * singleLineSpacing * *style.spaceBeforePercent / 100)
            : 0;

    BulletLook& bullet = paragraph.bullet;
    bullet.kind = style.bullet.value_or(BulletLook::Kind::None);
    if (bullet.kind == BulletLook::Kind::Character)
      bullet.character = style.bulletCharacter.value_or(QString(QChar(defaultBulletCharacter)));
    if (bullet.kind == BulletLook::Kind::Number) {
      bullet.numbering = style.numbering.value_or(QStringLiteral("arabicPeriod"));
      bullet.startAt = style.startAt.value_or(1);
    }
    // Empty stands both for no bullet font anywhere in the chain and for buFontTx; either way the
    // bullet takes the font of the first text.
    const QString bulletFont = style.bulletFont.value_or(QString());
    bullet.font = bulletFont.isEmpty() ? firstFont : themed(bulletFont);
    // The percentage is stored as read, so this is where it is brought into the range from 25 to
    // 400.
    bullet.sizePercent = std::clamp(style.bulletSize.value_or(100), 25, 400);
    look.paragraphs.push_back(std::move(paragraph));
  }

  XmlScanner& m_xml;
  const Styles* m_layout;
  const Styles* m_master;
  const Styles& m_presentation;
  SlideLook& m_out;
  DiagramTexts m_diagramTexts;
  // Kept in the object rather than in readTree, so that nested calls for markup compatibility
  // share one count.
  int m_topLevel = 0;
};

}  // namespace

// After next() the scanner stands on the root element at depth 1, so nextChild(1) walks the root's
// children. Styles exist even if reading fails, which read() depends on when it dereferences them.
OoxmlSlideLook::OoxmlSlideLook(OoxmlParts& parts, const std::string& presentationPart)
    : m_parts(parts), m_presentation(std::make_unique<Styles>()) {
  try {
    const QByteArray bytes = m_parts.partBytes(presentationPart);
    XmlScanner xml(bytes, QString::fromStdString(presentationPart));
    if (xml.next() != XmlScanner::Token::Start) return;
    while (xml.nextChild(1))
      if (xml.is(Ns::Presentation, "defaultTextStyle")) readListStyle(xml, m_presentation->other);
  } catch (const Failure&) {
    // Without it texts take the format's defaults.
  }
}

// Defined here, where Styles is complete, because the owning pointers need the full type to delete
// it.
OoxmlSlideLook::~OoxmlSlideLook() = default;

// Reads a part once and then answers from m_styles. The entries are held by pointer, so a returned
// reference stays valid when more are added; read() keeps the layout's while it asks for the
// master's. The master flag counts only on a part's first reading.
const OoxmlSlideLook::Styles& OoxmlSlideLook::stylesOf(const std::string& part, bool master) {
  auto it = m_styles.find(part);
  if (it != m_styles.end()) return *it->second;
  auto styles = std::make_unique<Styles>();
  try {
    const QByteArray bytes = m_parts.partBytes(part);
    XmlScanner xml(bytes, QString::fromStdString(part));
    if (xml.next() == XmlScanner::Token::Start) {
      while (xml.nextChild(1)) {
        if (xml.is(Ns::Presentation, "cSld")) {
          // cSld is at depth 2 and spTree at depth 3; the numbers passed are the depth of the
          // element whose children are wanted.
          while (xml.nextChild(2))
            if (xml.is(Ns::Presentation, "spTree")) readPlaceholders(xml, 3, styles->placeholders);
        } else if (master && xml.is(Ns::Presentation, "txStyles")) {
          while (xml.nextChild(2)) {
            if (xml.is(Ns::Presentation, "titleStyle")) readListStyle(xml, styles->title);
            if (xml.is(Ns::Presentation, "bodyStyle")) readListStyle(xml, styles->body);
            if (xml.is(Ns::Presentation, "otherStyle")) readListStyle(xml, styles->other);
          }
        }
      }
    }
    // The theme comes after the master's own content, so a theme that cannot be read costs only
    // the fonts, not the placeholders and text styles.
    if (master) {
      const std::string theme = m_parts.relatedPart(part, "theme");
      if (!theme.empty()) {
        const QByteArray themeBytes = m_parts.partBytes(theme);
        XmlScanner t(themeBytes, QString::fromStdString(theme));
        if (t.next() == XmlScanner::Token::Start) {
          // a:theme / a:themeElements / a:fontScheme / a:majorFont|a:minorFont / a:latin
          while (t.nextChild(1)) {
            if (!t.is(Ns::Drawing, "themeElements")) continue;
            while (t.nextChild(2)) {
              if (!t.is(Ns::Drawing, "fontScheme")) continue;
              while (t.nextChild(3)) {
                const bool major = t.is(Ns::Drawing, "majorFont");
                if (!major && !t.is(Ns::Drawing, "minorFont")) continue;
                while (t.nextChild(4))
                  if (t.is(Ns::Drawing, "latin"))
                    (major ? styles->majorFont : styles->minorFont) =
                        textAttribute(t, "typeface").value_or(QString());
              }
            }
          }
        }
      }
    } else {
      // Remembers just the name of the master part; read() follows it from slide to layout to
      // master.
      styles->master = m_parts.relatedPart(part, "slideMaster");
    }
  } catch (const Failure&) {
    // A layout, master or theme that cannot be read gives what was read of it.
  }
  // Stored even after a failure, so an unreadable part is not tried again for each slide that uses
  // it.
  return *m_styles.emplace(part, std::move(styles)).first->second;
}

SlideLook OoxmlSlideLook::read(const std::string& slidePart) {
  const std::string layoutPart = m_parts.relatedPart(slidePart, "slideLayout");
  // The layout must be read first, because its styles name the master. Either pointer may be null,
  // and the chains are then shorter.
  const Styles* layout = layoutPart.empty() ? nullptr : &stylesOf(layoutPart, false);
  const Styles* master = layout && !layout->master.empty() ? &stylesOf(layout->master, true) : nullptr;

  SlideLook look;
  // Not caught here, unlike in stylesOf: without the slide itself there is nothing to show, so a
  // Failure goes to the caller.
  const QByteArray bytes = m_parts.partBytes(slidePart);
  XmlScanner xml(bytes, QString::fromStdString(slidePart));
  if (xml.next() != XmlScanner::Token::Start) return look;
  // Relationship ids mean something only within one part, so the lookup is tied to this slide. The
  // diagram's other parts are found through the slide as well.
  auto related = [&](const std::string& id) { return m_parts.relationshipTarget(slidePart, id); };
  // The callback refers to local variables by reference. That holds because the reader calls it
  // only during readTree below, before this method returns.
  SlideTreeReader reader(xml, layout, master, *m_presentation, look, [&](const std::string& relationship) {
    const std::string dataPart = related(relationship);
    // An id that leads nowhere gives no texts, and the diagram is shown as its frame alone.
    if (dataPart.empty()) return std::vector<DiagramText>();
    return readDiagramTexts(dataPart, related,
                            [&](const std::string& part) { return m_parts.partBytes(part); });
  });
  while (xml.nextChild(1)) {
    if (!xml.is(Ns::Presentation, "cSld")) continue;
    while (xml.nextChild(2))
      if (xml.is(Ns::Presentation, "spTree")) reader.readTree(3);
  }
  return look;
}
