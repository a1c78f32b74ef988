#pragma once

#include <QByteArrayView>
#include <QString>
#include <string>
#include <vector>

// SmartArt diagrams of the .pptx family. A diagram's graphic frame names its
// data part (dgm:dataModel), whose points hold the texts the user typed; the
// presentation application also saves the shapes it drew for them in a
// drawing part (dsp:drawing, Microsoft's extension), which the data part
// names through a relationship of the part holding the frame.

struct DiagramData {
  // The non-empty texts of the node and assistant points, in document order.
  std::vector<std::string> nodeTexts;
  // The id of the relationship to the drawing part; empty when none is named.
  std::string drawingRelationship;
};

// Reads a data part. Throws Failure when it is no diagram data or is not
// well-formed.
DiagramData readDiagramData(QByteArrayView xml, const QString& partName);

// The non-empty texts of the drawn shapes, in the order drawn. Throws Failure
// when the part is no diagram drawing or is not well-formed.
std::vector<std::string> readDiagramDrawing(QByteArrayView xml, const QString& partName);
