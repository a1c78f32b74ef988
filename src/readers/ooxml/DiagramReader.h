#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "readers/ShapeBox.h"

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

// A text of a diagram and, for a drawn shape, where its text is drawn (its
// text frame, else its shape), from the top-left corner of the diagram's
// frame, in EMU.
struct DiagramText {
  std::string text;
  std::optional<ShapeBox> box;
};

// The non-empty texts of the drawn shapes, in the order drawn. Throws Failure
// when the part is no diagram drawing or is not well-formed.
std::vector<DiagramText> readDiagramDrawing(QByteArrayView xml, const QString& partName);

// The texts a diagram shows, as reading and showing number them ("diagram
// N"): the drawn shapes' when the drawing part exists and shows any text,
// else the nodes' as typed (without a place). `dataPart` is the diagram's
// data part; `related` gives the part a relationship id of the part holding
// the frame leads to (empty when none), `bytes` a part's bytes. Throws
// Failure when the data part cannot be read; a drawing that cannot be read
// is passed over.
std::vector<DiagramText> readDiagramTexts(const std::string& dataPart,
                                          const std::function<std::string(const std::string& id)>& related,
                                          const std::function<QByteArray(const std::string& part)>& bytes);
