#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "readers/Deck.h"
#include "results/HitLocation.h"
#include "results/ShownHit.h"
#include "results/gui/SlideTextBlock.h"

class QPainter;

// Where the page and the band under it go in a canvas: the page as large as
// fits at the slide's aspect ratio, above a band of `bandHeight` (0: none)
// that takes at most `bandShare` of the canvas.
struct CanvasSplit {
  QRectF page;
  QRectF band;
};
CanvasSplit splitCanvas(QSizeF canvas, double slideWidth, double slideHeight, double bandHeight,
                        double margin, double bandShare);

// One slide laid out and drawn as the slide viewer shows it: a white page at
// the presentation's aspect ratio with every shape in drawing order (texts
// with their fonts, levels and bullets; tables in their grids; pictures,
// charts, media and other shapes as outlines only, never covering text), the
// term marked wherever it occurs and the row's own occurrence marked
// strongly and framed on top of everything. A band under the page lists what
// the slide has no position for, each text under a caption that says where
// it sits; when the slide does not place the hit's text, or places it past
// the page's edge, the band shows that text first, with the hit in view. The
// band scrolls when it holds more than it has room for.
class SlideScene {
 public:
  // Space around the page inside the canvas, in pixels.
  static constexpr int pageMargin = 18;
  // The band takes at most this share of the canvas.
  static constexpr double largestBandShare = 0.4;

  struct Marks {
    QString term;
    MatchOptions options;         // as the term was matched when searched
    std::optional<ShownHit> hit;  // on its own slide only
  };

  SlideScene(std::shared_ptr<const Deck> deck, int slide, QSizeF canvas, const Marks& marks);
  ~SlideScene();
  SlideScene(SlideScene&&) noexcept;
  SlideScene& operator=(SlideScene&&) noexcept;

  QRectF page() const { return m_page; }
  QRectF band() const { return m_band; }  // empty when there is none

  // How far the band's content is scrolled up, and the most it can be.
  double bandScroll() const { return m_bandOffset; }
  double bandScrollRange() const { return std::max(0.0, m_bandContentHeight - m_band.height()); }
  // Scrolls the band's content by `pixels` (positive: further down the
  // list), within its range; false when it did not move.
  bool scrollBand(double pixels);

  // Each text drawn, in drawing order (the band's last).
  struct DrawnText {
    int shape = 0;
    SlidePlace where;
    QRectF rect;        // the box it is drawn in, before any turning
    int pixelSize = 0;  // its largest text
    int marks = 0;      // occurrences of the term marked
    bool hit = false;   // holds the row's occurrence
    bool inBand = false;
    QStringList lines;
    QStringList bullets;
  };
  std::vector<DrawnText> texts() const;
  // Where the row's occurrence is drawn (empty when not on this slide) and
  // whether that is in the band (also when the page draws it past its edge).
  QRectF hitRect() const { return m_bandHitRect.isEmpty() ? m_pageHitRect : m_bandHitRect; }
  bool hitInBand() const { return !m_bandHitRect.isEmpty(); }
  // The outlines drawn for shapes without text (pictures, charts, shapes), in canvas coordinates.
  std::vector<QRectF> outlines() const;

  void paint(QPainter& painter) const;

 private:
  struct Item;
  struct BandEntry;
  void layOut(const Slide& slide, const Marks& marks);
  // The phases of laying out a slide, in order; arrange() runs the last three.
  std::vector<BandEntry> bandEntries(const SlideLook& look, const HitLocation* hit) const;
  void arrange(const SlideLook& look, const std::vector<BandEntry>& entries, const HitLocation* hit);
  void layOutBand(const std::vector<BandEntry>& entries, const HitLocation* hit, double width);
  void placePageAndBand();
  void layOutPage(const SlideLook& look, const HitLocation* hit);
  bool pageHidesHit(const HitLocation* hit) const;

  void layOutShape(const ShapeLook& shape, const HitLocation* hit);
  void stackUnplaced(const std::vector<const ShapeLook*>& shapes, const HitLocation* hit);
  void layOutText(const ShapeLook& shape, const TextLook& text, const SlidePlace& where, QRectF box,
                  double rotation, const HitLocation* hit);
  SlideTextBlock fittedBlock(const TextLook& text, QRectF box, double innerW, double innerH,
                             bool& centreHeading) const;
  void layOutTable(const ShapeLook& shape, QRectF box, const HitLocation* hit);
  QRectF toCanvas(const ShapeBox& box) const;
  // The term's occurrences in a text, as the marks show them.
  std::vector<std::pair<int, int>> termOccurrences(const QString& text) const;

  std::shared_ptr<const Deck> m_deck;
  int m_slide = 0;
  QSizeF m_canvas;
  std::optional<TermMatcher> m_term;  // what is marked wherever it occurs
  double m_scale = 0;                 // pixels per EMU
  QRectF m_page, m_band;
  double m_slideWidth = 0, m_slideHeight = 0;  // in EMU
  double m_bandOffset = 0;                     // the band's content scrolled up by this much
  double m_bandContentHeight = 0;
  std::vector<Item> m_items;
  std::vector<Item> m_bandItems;
  QRectF m_pageHitRect, m_bandHitRect;
  bool m_anyText = false;
};
