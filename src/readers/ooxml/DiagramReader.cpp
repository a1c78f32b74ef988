/*
 * Gets the texts of a diagram from two places: the points of its data part and the shapes saved in
 * its drawing part. readDiagramTexts joins the two: it reads the data first, since only that names
 * the drawing, then prefers the drawn shapes, which have boxes, and falls back to the points. Both
 * parts are read in one forward pass, and readDrawnShapes calls itself for groups and alternate
 * content, so nested shapes end up in one flat list.
 */
#include "readers/ooxml/DiagramReader.h"

#include <algorithm>

#include "base/Failure.h"
#include "readers/ooxml/DrawingText.h"
#include "readers/ooxml/XmlScanner.h"

namespace {

using Ns = XmlScanner::Ns;

// Points that show text the user typed: nodes (the default type) and
// assistants. The others are the document, presentation points and the
// transitions between nodes.
bool isShownPoint(const XmlScanner& xml) {
  // Compared exactly, so a type such as "pres" or "parTrans" is left out. The attribute has to be
  // read before the scanner moves on to the point's children.
  const auto type = xml.attribute("type");
  return !type || *type == "node" || *type == "asst";
}

// A box as a:off and a:ext of the transform just started give it; none
// without both.
std::optional<ShapeBox> readBox(XmlScanner& xml) {
  // A missing number counts as 0 and a negative size is raised to 0, while offsets may stay
  // negative: x = -100, y = 50, cx = -5, cy = 300 gives the box (-100, 50, 0, 300).
  std::optional<ShapeBox> box;
  bool off = false, ext = false;
  ShapeBox b;
  const int depth = xml.depth();
  while (xml.nextChild(depth)) {
    if (xml.is(Ns::Drawing, "off")) {
      b.x = integerAttribute(xml, "x").value_or(0);
      b.y = integerAttribute(xml, "y").value_or(0);
      off = true;
    } else if (xml.is(Ns::Drawing, "ext")) {
      b.cx = std::max<qint64>(0, integerAttribute(xml, "cx").value_or(0));
      b.cy = std::max<qint64>(0, integerAttribute(xml, "cy").value_or(0));
      ext = true;
    }
  }
  if (off && ext) box = b;
  return box;
}

// The shapes of a drawing's shape tree (or group) open at `depth`.
void readDrawnShapes(XmlScanner& xml, int depth, std::vector<DiagramText>& out) {
  while (xml.nextChild(depth)) {
    if (xml.is(Ns::DiagramDrawing, "grpSp")) {
      readDrawnShapes(xml, xml.depth(), out);
    } else if (xml.is(Ns::DiagramDrawing, "sp")) {
      const int shapeDepth = xml.depth();
      DiagramText drawn;
      std::optional<ShapeBox> shapeBox, textBox;
      while (xml.nextChild(shapeDepth)) {
        if (xml.is(Ns::DiagramDrawing, "txBody")) {
          readTextBody(xml, drawn.text);
        } else if (xml.is(Ns::DiagramDrawing, "txXfrm")) {
          textBox = readBox(xml);
        } else if (xml.is(Ns::DiagramDrawing, "spPr")) {
          const int prDepth = xml.depth();
          while (xml.nextChild(prDepth))
            if (xml.is(Ns::Drawing, "xfrm")) shapeBox = readBox(xml);
        }
      }
      // Chosen only after all children are read, so their order does not matter. A text transform
      // lacking its offset or extent gives no box, and the shape's own is used.
      drawn.box = textBox ? textBox : shapeBox;
      if (!drawn.text.empty()) out.push_back(std::move(drawn));
    } else if (xml.is(Ns::MarkupCompatibility, "AlternateContent")) {
      // Only one branch is read, so a shape given in two forms is not listed twice.
      readAlternateContent(xml, [&](int branchDepth) { readDrawnShapes(xml, branchDepth, out); });
    }
  }
}

}  // namespace

DiagramData readDiagramData(QByteArrayView bytes, const QString& partName) {
  XmlScanner xml(bytes, partName);
  xml.startRoot(Ns::Diagram, "dataModel", QStringLiteral("a diagram's data"));
  DiagramData data;
  while (xml.nextChild(1)) {
    if (xml.is(Ns::Diagram, "ptLst")) {
      while (xml.nextChild(2)) {
        // Children of a point passed over here are never read; the next call for depth 2 goes on
        // to the following point.
        if (!xml.is(Ns::Diagram, "pt") || !isShownPoint(xml)) continue;
        std::string text;
        while (xml.nextChild(3))
          if (xml.is(Ns::Diagram, "t")) readTextBody(xml, text);
        if (!text.empty()) data.nodeTexts.push_back(std::move(text));
      }
    } else if (xml.is(Ns::Diagram, "extLst")) {
      // dgm:extLst / a:ext / dsp:dataModelExt relId="..."
      while (xml.nextChild(2)) {
        if (!xml.is(Ns::Drawing, "ext")) continue;
        // If several extensions name a drawing, the last one counts, and one without a relId sets
        // the name back to empty.
        while (xml.nextChild(3))
          if (xml.is(Ns::DiagramDrawing, "dataModelExt"))
            data.drawingRelationship = xml.attributeText("relId").value_or(std::string());
      }
    }
  }
  return data;
}

std::vector<DiagramText> readDiagramDrawing(QByteArrayView bytes, const QString& partName) {
  XmlScanner xml(bytes, partName);
  xml.startRoot(Ns::DiagramDrawing, "drawing", QStringLiteral("a diagram's drawing"));
  std::vector<DiagramText> texts;
  // The shape tree is a child of the root and so sits at depth 2, the depth whose children are
  // read.
  while (xml.nextChild(1))
    if (xml.is(Ns::DiagramDrawing, "spTree")) readDrawnShapes(xml, 2, texts);
  return texts;
}

std::vector<DiagramText> readDiagramTexts(const std::string& dataPart,
                                          const std::function<std::string(const std::string& id)>& related,
                                          const std::function<QByteArray(const std::string& part)>& bytes) {
  // Outside the try below: without the data part there is nothing to fall back on, so its Failure
  // goes to the caller.
  DiagramData data = readDiagramData(bytes(dataPart), QString::fromStdString(dataPart));
  if (!data.drawingRelationship.empty()) {
    if (const std::string drawing = related(data.drawingRelationship); !drawing.empty()) {
      try {
        std::vector<DiagramText> drawn = readDiagramDrawing(bytes(drawing), QString::fromStdString(drawing));
        // A drawing that fails halfway never gets here, so its partial texts are dropped and the
        // nodes' are used, not a mix of both.
        if (!drawn.empty()) return drawn;
      } catch (const Failure&) {
      }
    }
  }
  std::vector<DiagramText> typed;
  typed.reserve(data.nodeTexts.size());
  for (std::string& text : data.nodeTexts) typed.push_back({std::move(text), std::nullopt});
  return typed;
}
