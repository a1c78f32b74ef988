// The texts of a chart part: which stored values count and in what order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Failure.h"
#include "readers/ooxml/ChartReader.h"

namespace {

using ::testing::ElementsAreArray;

// A chart part around the given content of c:chart.
QByteArray chartXml(const QByteArray& chart) {
  // Declares both prefixes, so the fragments in the cases can use c: and a: without declaring
  // them.
  return "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart>" +
         chart + "</c:chart></c:chartSpace>";
}

// Builds a reference to a cell along with its stored values, numbered from 0. The values go in
// unescaped, so they must already be valid XML text; an empty one still gets its c:pt.
QByteArray strCache(std::initializer_list<const char*> values) {
  // The count is 9 however many values follow, so the cases hold only if the points themselves are
  // read. The formula is text in the part as well, but no case expects it among the results.
  QByteArray out = "<c:strRef><c:f>Sheet1!$A$1</c:f><c:strCache><c:ptCount val=\"9\"/>";
  int i = 0;
  for (const char* v : values)
    out += "<c:pt idx=\"" + QByteArray::number(i++) + "\"><c:v>" + v + "</c:v></c:pt>";
  return out + "</c:strCache></c:strRef>";
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits
// only. The chart is what goes inside c:chart, and the texts are listed in the order they must
// come out.
struct ChartCase {
  const char* name;
  QByteArray chart;
  std::vector<std::string> texts;
};

class ChartTexts : public ::testing::TestWithParam<ChartCase> {};

// The matcher compares number and order as well, so a text that is repeated, left over or out of
// place fails the case.
TEST_P(ChartTexts, AreReadInOrder) {
  EXPECT_THAT(readChartTexts(chartXml(GetParam().chart), QStringLiteral("chart1.xml")),
              ElementsAreArray(GetParam().texts));
}

// Comes out as one text, "Two\vlines\rand more": the a:br turns into \v and the boundary between
// the two paragraphs into \r.
const QByteArray richTitle =
    "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Two</a:t></a:r><a:br/><a:r><a:t>lines</a:t></a:r></a:p>"
    "<a:p><a:r><a:t>and more</a:t></a:r></a:p></c:rich></c:tx></c:title>";

// In the first case the axis titles come out before the series names although they stand after
// them in the XML; the second series repeats Jan and Feb, which are listed once, and the value 7
// is left out. Categories are compared as a whole list: x, z differs from x, y, so x appears
// twice. Among the numbers, 0.5 is dropped for the format of its own point, 43466 for that of its
// list, while 12, with no format at all, counts as General. In the last case a series name without
// stored values gives nothing, and the inner level comes before the outer.
INSTANTIATE_TEST_SUITE_P(
    ChartReader, ChartTexts,
    ::testing::Values(
        ChartCase{"TitleAxesSeriesThenCategories",
                  richTitle + "<c:plotArea><c:lineChart><c:ser><c:tx>" + strCache({"North"}) +
                      "</c:tx><c:cat>" + strCache({"Jan", "Feb"}) +
                      "</c:cat><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>7</c:v>"
                      "</c:pt></c:numCache></c:numRef></c:val></c:ser><c:ser><c:tx><c:v>South</c:v></c:tx>"
                      "<c:cat>" +
                      strCache({"Jan", "Feb"}) + "</c:cat></c:ser></c:lineChart><c:catAx><c:title><c:tx>" +
                      strCache({"Month"}) +
                      "</c:tx></c:title></c:catAx><c:valAx><c:title><c:tx><c:rich><a:p><a:r><a:t>Units</a:t>"
                      "</a:r></a:p></c:rich></c:tx></c:title></c:valAx></c:plotArea>",
                  {"Two\vlines\rand more", "Month", "Units", "North", "South", "Jan", "Feb"}},
        // The title the application makes up from a single series is no text of the chart's own.
        ChartCase{"AutomaticTitleAndEmptyValues",
                  "<c:title><c:overlay val=\"0\"/></c:title><c:plotArea><c:pieChart><c:ser><c:tx>" +
                      strCache({""}) + "</c:tx><c:cat>" + strCache({"a", "", "c"}) +
                      "</c:cat></c:ser></c:pieChart></c:plotArea>",
                  {"a", "c"}},
        // Several chart types in one plot area: their series in document order; a
        // series with other categories adds them.
        ChartCase{"CombinedChartsWithOtherCategories",
                  "<c:plotArea><c:barChart><c:ser><c:tx>" + strCache({"bars"}) + "</c:tx><c:cat>" +
                      strCache({"x", "y"}) + "</c:cat></c:ser></c:barChart><c:lineChart><c:ser><c:tx>" +
                      strCache({"line"}) + "</c:tx><c:cat>" + strCache({"x", "z"}) +
                      "</c:cat></c:ser></c:lineChart></c:plotArea>",
                  {"bars", "line", "x", "y", "x", "z"}},
        // Numbers as stored only where they show so: years yes, dates (serial numbers) no.
        ChartCase{
            "NumberCategoriesInTheGeneralFormatOnly",
            "<c:plotArea><c:barChart><c:ser><c:cat><c:numRef><c:numCache><c:formatCode>General"
            "</c:formatCode><c:pt idx=\"0\"><c:v>2019</c:v></c:pt><c:pt idx=\"1\" formatCode=\"0.0%\">"
            "<c:v>0.5</c:v></c:pt></c:numCache></c:numRef></c:cat></c:ser><c:ser><c:cat><c:numLit>"
            "<c:formatCode>mmm-yy</c:formatCode><c:pt idx=\"0\"><c:v>43466</c:v></c:pt></c:numLit></c:cat>"
            "</c:ser><c:ser><c:cat><c:numLit><c:pt idx=\"0\"><c:v>12</c:v></c:pt></c:numLit></c:cat></c:ser>"
            "</c:barChart></c:plotArea>",
            {"2019", "12"}},
        ChartCase{
            "MultiLevelCategoriesAndLiterals",
            "<c:plotArea><c:barChart><c:ser><c:tx><c:strRef><c:f>Sheet1!$B$1</c:f></c:strRef></c:tx>"
            "<c:cat><c:multiLvlStrRef><c:multiLvlStrCache><c:lvl><c:pt idx=\"0\"><c:v>inner</c:v></c:pt>"
            "</c:lvl><c:lvl><c:pt idx=\"0\"><c:v>outer</c:v></c:pt></c:lvl></c:multiLvlStrCache>"
            "</c:multiLvlStrRef></c:cat></c:ser><c:ser><c:cat><c:strLit><c:pt idx=\"0\"><c:v>lit &amp; "
            "more</c:v></c:pt></c:strLit></c:cat></c:ser></c:barChart></c:plotArea>",
            {"inner", "outer", "lit & more"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A part that is no chart must throw rather than pass for a chart without texts.
TEST(ChartReader, OtherPartsAndDamageFail) {
  // The first root has no namespace and the second has the right prefix bound to another one, so
  // the namespace decides and not the prefix. The third is cut off after 60 bytes, inside the
  // first namespace declaration, and the last is empty.
  for (const QByteArray& bad : {QByteArray("<chartSpace/>"), QByteArray("<c:chartSpace xmlns:c=\"x\"/>"),
                                chartXml("<c:title>").left(60), QByteArray()})
    EXPECT_THROW(readChartTexts(bad, QStringLiteral("chart1.xml")), Failure) << bad.toStdString();
}

}  // namespace
