/*
 * Generates a deck full of freeform shapes as raw XML and saves it under a name made from its
 * layout. drawingDeckIn returns a file that is already there; otherwise it adds a title and then
 * the output of freeform for each slide. One generator with a fixed seed runs through all the
 * slides, so a change in the number of draws for one shape alters the shapes after it.
 */
#include "DrawingDeck.h"

#include <QDir>
#include <QFileInfo>

#include "BenchRandom.h"
#include "writer/PresentationWriter.h"

using W = PresentationWriter;

namespace {

QByteArray number(qint64 n) {
  return QByteArray::number(n);
}

// Coordinates run from 0 to w - 1 and h - 1, which keeps each point inside the path's own box;
// both sizes must be above 0.
QByteArray point(BenchRandom& r, int w, int h) {
  return "<a:pt x=\"" + number(r.below(w)) + "\" y=\"" + number(r.below(h)) + "\"/>";
}

// One freeform as the presentation applications save it: custom geometry
// with one closed path of straight and curved segments, fill and line, the
// shape style, and a text body, empty unless `text` is given.
QByteArray freeform(BenchRandom& r, int id, const DrawingDeckLayout& layout, const QByteArray& text) {
  // Each side is between 20000 and 419999.
  const int w = 20000 + r.below(400000), h = 20000 + r.below(400000);
  QByteArray path = "<a:moveTo>" + point(r, w, h) + "</a:moveTo>";
  for (int s = 0; s < layout.segments; ++s) {
    // About one segment in three is a curve, which needs three points: two control points and the
    // end.
    if (r.below(3) == 0)
      path += "<a:cubicBezTo>" + point(r, w, h) + point(r, w, h) + point(r, w, h) + "</a:cubicBezTo>";
    else
      path += "<a:lnTo>" + point(r, w, h) + "</a:lnTo>";
  }
  // `text` goes into the XML as it is, so it must hold no characters that need escaping, such as &
  // or <.
  const QByteArray paragraph =
      text.isEmpty()
          ? QByteArray("<a:p><a:pPr algn=\"ctr\"/><a:endParaRPr lang=\"en-US\" dirty=\"0\"/></a:p>")
          : "<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr lang=\"en-US\" sz=\"1000\" dirty=\"0\"><a:solidFill>"
            "<a:schemeClr val=\"tx1\"/></a:solidFill></a:rPr><a:t>" +
                text + "</a:t></a:r></a:p>";
  // The path's w and h equal the shape's extent, so path units match slide units one to one. The
  // fill lies between 204060 and BFDFFE, which makes it six hex digits without padding.
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + number(id) + "\" name=\"Freeform " + number(id - 1) +
         "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" + number(r.below(8700000)) +
         "\" y=\"" + number(r.below(6400000)) + "\"/><a:ext cx=\"" + number(w) + "\" cy=\"" + number(h) +
         "\"/></a:xfrm><a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l=\"0\" t=\"0\" r=\"r\" "
         "b=\"b\"/><a:pathLst><a:path w=\"" +
         number(w) + "\" h=\"" + number(h) + "\">" + path +
         "<a:close/></a:path></a:pathLst></a:custGeom><a:solidFill><a:srgbClr val=\"" +
         QByteArray::number(0x204060 + r.below(0x9F9F9F), 16).toUpper() +
         "\"/></a:solidFill><a:ln w=\"6350\"><a:solidFill><a:srgbClr val=\"2F528F\"/></a:solidFill></a:ln>"
         "</p:spPr><p:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"><a:shade val=\"50000\"/>"
         "</a:schemeClr></a:lnRef><a:fillRef idx=\"1\"><a:schemeClr "
         "val=\"accent1\"/></a:fillRef><a:effectRef "
         "idx=\"0\"><a:schemeClr val=\"accent1\"/></a:effectRef><a:fontRef idx=\"minor\"><a:schemeClr "
         "val=\"lt1\"/></a:fontRef></p:style><p:txBody><a:bodyPr rtlCol=\"0\" anchor=\"ctr\"/><a:lstStyle/>" +
         paragraph + "</p:txBody></p:sp>";
}

}  // namespace

QString drawingDeckIn(const QString& folder, const DrawingDeckLayout& layout) {
  const QString path = QStringLiteral("%1/drawing-%2x%3x%4.pptx")
                           .arg(folder)
                           .arg(layout.slides)
                           .arg(layout.shapes)
                           .arg(layout.segments);
  // The default layout gives drawing-3x1200x20.pptx; a file of that name is returned without being
  // opened.
  if (QFileInfo::exists(path)) return path;
  QDir().mkpath(folder);
  BenchRandom r(7);
  W::Description deck;
  for (int s = 0; s < layout.slides; ++s) {
    W::Slide slide;
    slide.items.push_back(W::Item::placeholderShape(
        W::PlaceholderType::Title, QStringLiteral("Site plan %1 of the northern district").arg(s + 1)));
    for (int i = 0; i < layout.shapes; ++i) {
      // With textEvery at 300, the shapes 299, 599, 899 and 1199 of a slide get text. A value of 1
      // gives text to all of them, and 0 is not allowed, as it divides.
      const QByteArray text = i % layout.textEvery == layout.textEvery - 1
                                  ? "Plot " + number(i) + " of the survey, with the new access road"
                                  : QByteArray();
      // Ids after the title's.
      slide.items.push_back(W::Item::rawXml(freeform(r, i + 3, layout, text)));
    }
    deck.slides.push_back(std::move(slide));
  }
  W::save(deck, path);
  return path;
}
