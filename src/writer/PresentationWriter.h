#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "readers/Deck.h"

// Writes .pptx packages from a plain description of slides and shapes. It is
// the one writer of the project: test fixtures, the sample decks and the
// benchmark corpus all come from here. The package holds what the presentation
// applications need to open it (content types, relationships, a slide master
// with one layout and a theme, notes parts when there are notes), and a few
// options bend it the way real files differ from the plain case.
class PresentationWriter {
 public:
  // A piece of a paragraph.
  struct Run {
    enum class Kind { Text, LineBreak, Field };
    Kind kind = Kind::Text;
    QString text;       // the run's text; for a field the text it shows
    QString fieldType;  // for a field: "slidenum", "datetime1", ...

    static Run plain(const QString& text) { return {Kind::Text, text, {}}; }
    static Run lineBreak() { return {Kind::LineBreak, {}, {}}; }
    static Run field(const QString& type, const QString& shown) { return {Kind::Field, shown, type}; }
  };
  using Paragraph = std::vector<Run>;

  // Paragraphs written the way the host reports a shape text: CR (U+000D)
  // between paragraphs and VT (U+000B) for a line break inside one.
  static std::vector<Paragraph> paragraphs(const QString& text);

  enum class ItemKind {
    TextBox,      // p:sp with its own position and a text body
    Rectangle,    // p:sp without a text body
    Placeholder,  // p:sp placeholder; its position comes from the layout unless given
    Table,        // p:graphicFrame holding a:tbl
    Group,        // p:grpSp of child items
    Picture,      // p:pic with an embedded PNG media part
    Connector,    // p:cxnSp
    Diagram,      // p:graphicFrame of a SmartArt diagram: its data, layout, style, colours and drawing parts
    Chart,        // p:graphicFrame of a chart: its chart part, with the values cached and no workbook
    RawXml,       // markup written into the shape tree as it is
  };
  enum class PlaceholderType { Title, CenteredTitle, Subtitle, Body, Date, Footer, SlideNumber };

  // What a chart shows in words.
  struct ChartTexts {
    QString title;  // none when empty
    QString categoryAxisTitle, valueAxisTitle;
    std::vector<QString> series;      // one column series each, of one value per category
    std::vector<QString> categories;  // the labels shared by every series
  };

  // One top-level item of a slide's shape tree (or a child of a group).
  struct Item {
    ItemKind kind = ItemKind::TextBox;
    QString name;                       // the shape's name; made up from the kind when empty
    std::vector<Paragraph> paragraphs;  // TextBox and Placeholder
    std::optional<ShapeBox> box;        // own position and size in EMU
    PlaceholderType placeholder = PlaceholderType::Body;
    std::vector<std::vector<QString>> cells;  // Table: rows of cell texts
    std::vector<Item> children;               // Group
    QByteArray png;                           // Picture: a 1x1 image when empty
    QByteArray xml;                           // RawXml
    // Diagram: the texts of its nodes, in order; `drawn`: with the drawing part
    // the presentation application saves (else its data part only).
    std::vector<QString> nodes;
    bool drawn = true;
    ChartTexts chart;  // Chart
    // When not empty, the item is written as the mc:Choice of an
    // mc:AlternateContent block and these items as its mc:Fallback.
    std::vector<Item> fallback;

    static Item textBox(const QString& text, std::optional<ShapeBox> box = std::nullopt);
    static Item rectangle(std::optional<ShapeBox> box = std::nullopt);
    static Item placeholderShape(PlaceholderType type, const QString& text);
    static Item table(std::vector<std::vector<QString>> cells);
    static Item group(std::vector<Item> children);
    static Item picture();
    static Item connector();
    static Item diagram(std::vector<QString> nodes, bool drawn = true);
    static Item chartFrame(ChartTexts texts);
    static Item rawXml(const QByteArray& xml);
  };

  struct Slide {
    std::vector<Item> items;
    QString notes;  // speaker notes (CR between paragraphs); no notes part when empty
  };

  struct Description {
    std::vector<Slide> slides;
    // ISO/IEC 29500 Strict namespaces instead of the Transitional ones.
    bool strict = false;
    qint64 slideWidth = 9144000;  // 10 in x 7.5 in
    qint64 slideHeight = 6858000;
    // The N of slideN.xml for each slide in list order; 1, 2, 3, ... when empty.
    std::vector<int> slidePartNumbers;
    // A slide part in the package that the slide list does not name.
    std::optional<Slide> orphanSlide;
    // Store the XML parts without compression.
    bool storeUncompressed = false;
    // Parts to replace or add by name ("ppt/slides/slide1.xml"); nullopt drops the part.
    std::map<QString, std::optional<QByteArray>> partOverrides;
  };

  // The boxes the slide master gives its placeholders. The one layout gives
  // the title a box of its own and leaves the others to the master, so a
  // placeholder without a box inherits either way.
  static constexpr ShapeBox masterTitleBox{457200, 274638, 8229600, 1143000};
  static constexpr ShapeBox layoutTitleBox{457200, 228600, 8229600, 1066800};
  static constexpr ShapeBox masterBodyBox{457200, 1600200, 8229600, 4525963};
  static constexpr ShapeBox masterDateBox{457200, 6356350, 2133600, 365125};
  static constexpr ShapeBox masterFooterBox{3124200, 6356350, 2895600, 365125};
  static constexpr ShapeBox masterNumberBox{6553200, 6356350, 2133600, 365125};
  // Where a text box, table, picture, ... goes when it has no box of its own.
  static constexpr ShapeBox defaultBox{838200, 2286000, 7467600, 1143000};

  // The package as bytes; the same description always gives the same bytes.
  static QByteArray write(const Description& deck);
  // Writes the package to a file; throws Failure when it cannot be written.
  static void save(const Description& deck, const QString& path);
};
