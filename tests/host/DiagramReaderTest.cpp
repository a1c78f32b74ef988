// The texts of a diagram's data and drawing parts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Failure.h"
#include "readers/ooxml/DiagramReader.h"

namespace {

using ::testing::ElementsAre;

// Puts `attributes` straight after the modelId value, so a non-empty one must begin with a space.
// With an empty `text` the paragraph holds no run at all, which is how the test gets a node
// without words.
QByteArray point(const char* attributes, const char* text) {
  return QByteArray("<dgm:pt modelId=\"{1}\"") + attributes +
         "><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:p>" +
         (*text ? QByteArray("<a:r><a:t>") + text + "</a:t></a:r>" : QByteArray()) +
         "</a:p></dgm:t></dgm:pt>";
}

// Only the points the user typed count, in document order: nodes (also
// without a type) and assistants, not the document, transitions or
// presentation points, whatever they hold.
TEST(DiagramReader, DataGivesTypedNodesAndNamesTheDrawing) {
  const QByteArray xml =
      "<dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dgm:ptLst>" +
      point(" type=\"doc\"", "document") + point("", "first") + point(" type=\"parTrans\"", "arrow") +
      point(" type=\"sibTrans\"", "link") + point(" type=\"asst\"", "assistant") +
      point(" type=\"pres\"", "pres") + point(" type=\"node\"", "") + point(" type=\"node\"", "last") +
      "</dgm:ptLst><dgm:cxnLst/><dgm:extLst><a:ext uri=\"http://schemas.microsoft.com/office/drawing/2008/"
      "diagram\"><dsp:dataModelExt xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" "
      "relId=\"rId6\" minVer=\"x\"/></a:ext></dgm:extLst></dgm:dataModel>";
  const DiagramData data = readDiagramData(xml, QStringLiteral("data1.xml"));
  // Four of the eight points are nodes or assistants, but one of those has no run and gives no
  // entry, so three texts remain.
  EXPECT_THAT(data.nodeTexts, ElementsAre("first", "assistant", "last"));
  // The id comes from the relId attribute of the dataModelExt element, inside the extension list
  // after the points.
  EXPECT_EQ(data.drawingRelationship, "rId6");

  // The Strict form of the namespace is accepted too, and a model without points or extension
  // reads without failure and leaves the drawing's id empty.
  EXPECT_EQ(readDiagramData("<dgm:dataModel xmlns:dgm=\"http://purl.oclc.org/ooxml/drawingml/diagram\"/>",
                            QStringLiteral("data1.xml"))
                .drawingRelationship,
            "");
  // A root outside the diagram namespace, then a document that ends inside its point list.
  for (const char* bad : {"<dataModel/>",
                          "<dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/"
                          "drawingml/2006/diagram\"><dgm:ptLst>"})
    EXPECT_THROW(readDiagramData(QByteArray(bad), QStringLiteral("data1.xml")), Failure) << bad;
  // A drawing part with a foreign root fails in the same way.
  EXPECT_THROW(readDiagramDrawing(QByteArray("<x/>"), QStringLiteral("drawing1.xml")), Failure);
}

}  // namespace
