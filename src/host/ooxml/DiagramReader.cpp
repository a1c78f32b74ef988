/*
 * Both entry points make one forward pass over a part with XmlScanner, each loop naming the depth
 * of the open element whose children it wants. The loops nest over the same scanner, so an
 * element's name and attributes are checked before the scan enters its content. Text gathers in
 * one string per point or shape, and empty ones are dropped, so result indexes do not count points
 * or shapes.
 */
#include "host/ooxml/DiagramReader.h"

#include "host/ooxml/DrawingText.h"
#include "host/ooxml/XmlScanner.h"

namespace {

using Ns = XmlScanner::Ns;

// Points that show text the user typed: nodes (the default type) and
// assistants. The others are the document, presentation points and the
// transitions between nodes.
bool isShownPoint(const XmlScanner& xml) {
  const auto type = xml.attribute("type");
  return !type || *type == "node" || *type == "asst";
}

// The shapes of a drawing's shape tree (or group) open at `depth`.
void readDrawnShapes(XmlScanner& xml, int depth, std::vector<std::string>& out) {
  while (xml.nextChild(depth)) {
    if (xml.is(Ns::DiagramDrawing, "grpSp")) {
      readDrawnShapes(xml, xml.depth(), out);
    } else if (xml.is(Ns::DiagramDrawing, "sp")) {
      // Taken before the inner loop moves the scanner on to the shape's children.
      const int shapeDepth = xml.depth();
      std::string text;
      while (xml.nextChild(shapeDepth))
        if (xml.is(Ns::DiagramDrawing, "txBody")) readTextBody(xml, text);
      if (!text.empty()) out.push_back(std::move(text));
    } else if (xml.is(Ns::MarkupCompatibility, "AlternateContent")) {
      // Shapes in a branch join the same list, so they keep their place among their siblings.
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
        // The last dataModelExt wins; one without relId sets the id back to empty.
        while (xml.nextChild(3))
          if (xml.is(Ns::DiagramDrawing, "dataModelExt"))
            data.drawingRelationship = xml.attributeText("relId").value_or(std::string());
      }
    }
  }
  return data;
}

std::vector<std::string> readDiagramDrawing(QByteArrayView bytes, const QString& partName) {
  XmlScanner xml(bytes, partName);
  xml.startRoot(Ns::DiagramDrawing, "drawing", QStringLiteral("a diagram's drawing"));
  std::vector<std::string> texts;
  // The root is open at depth 1, so its spTree child is open at depth 2.
  while (xml.nextChild(1))
    if (xml.is(Ns::DiagramDrawing, "spTree")) readDrawnShapes(xml, 2, texts);
  return texts;
}
