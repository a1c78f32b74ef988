/*
 * Collects the texts of one chart in a single forward pass over its XML. readChartTexts finds the
 * title and the plot area; readPlotArea hands series to readSeries and axis titles to readTitle,
 * and both of these take cached values through readValues. The helpers work on the element just
 * started, so they must be called before the scanner moves on. The texts gather by kind in
 * ChartTexts and are put in output order only at the end.
 */
#include "readers/ooxml/ChartReader.h"

#include <algorithm>
#include <string_view>

#include "readers/ooxml/DrawingText.h"
#include "readers/ooxml/XmlScanner.h"

namespace {

using Ns = XmlScanner::Ns;

// The name must be longer than the ending: "barChart" ends with "Chart", a bare "Chart" does not.
bool endsWith(std::string_view s, std::string_view end) {
  return s.size() > end.size() && s.substr(s.size() - end.size()) == end;
}

// Whether numbers in this format show as they are stored.
bool isGeneralFormat(std::string_view format) {
  static constexpr std::string_view general = "general";
  if (format.size() != general.size()) return false;
  // Setting bit 0x20 turns 'G' (0x47) into 'g' (0x67). The equal lengths checked above keep the
  // index in range.
  for (size_t i = 0; i < general.size(); ++i)
    if ((format[i] | 0x20) != general[i]) return false;  // ASCII letters in any case
  return true;
}

// The values under the element open at `depth` (a c:tx, c:cat or c:xVal):
// a literal c:v, or every point of the string or number caches and literals
// below it, in document order.
void readValues(XmlScanner& xml, int depth, std::vector<std::string>& out, std::string_view format = {}) {
  // Empty means a text context, where every point counts. Number elements pass "General" instead,
  // and a c:formatCode replaces that for the points after it: with "0.00" they are skipped unless
  // a point carries a General format of its own.
  std::string numberFormat(format);
  while (xml.nextChild(depth)) {
    if (xml.ns() != Ns::Chart) continue;
    const std::string_view local = xml.localName();
    if (local == "v") {
      std::string value;
      xml.readText(value);
      if (!value.empty()) out.push_back(std::move(value));
    } else if (local == "strRef" || local == "strCache" || local == "strLit" || local == "multiLvlStrRef" ||
               local == "multiLvlStrCache" || local == "lvl") {
      readValues(xml, xml.depth(), out);
    } else if (local == "pt") {
      // A point of a number cache may carry a format of its own.
      const std::string pointFormat = xml.attributeText("formatCode").value_or(numberFormat);
      if (numberFormat.empty() || isGeneralFormat(pointFormat)) readValues(xml, xml.depth(), out);
    } else if (local == "numRef" || local == "numCache" || local == "numLit") {
      readValues(xml, xml.depth(), out, "General");
    } else if (local == "formatCode" && !numberFormat.empty()) {
      // readText appends, so the old format has to go first.
      numberFormat.clear();
      xml.readText(numberFormat);
      // Left empty, the format would mean a text context and let every number through.
      if (numberFormat.empty()) numberFormat = "General";
    }
  }
}

// A c:title: its rich text, or the text of the cell it takes.
void readTitle(XmlScanner& xml, std::vector<std::string>& out) {
  const int titleDepth = xml.depth();
  while (xml.nextChild(titleDepth)) {
    if (!xml.is(Ns::Chart, "tx")) continue;
    const int txDepth = xml.depth();
    while (xml.nextChild(txDepth)) {
      std::string text;
      if (xml.is(Ns::Chart, "rich")) {
        readTextBody(xml, text);
      } else if (xml.is(Ns::Chart, "strRef")) {
        std::vector<std::string> values;
        readValues(xml, xml.depth(), values);
        // Several cached values make one title, joined without a separator.
        for (const std::string& v : values) text += v;
      }
      if (!text.empty()) out.push_back(std::move(text));
    }
  }
}

// Kept apart by kind, because the file gives names and labels together, series by series.
struct ChartTexts {
  std::vector<std::string> titles, axisTitles, seriesNames;
  std::vector<std::vector<std::string>> categoryLists;
};

void readSeries(XmlScanner& xml, ChartTexts& texts) {
  const int seriesDepth = xml.depth();
  while (xml.nextChild(seriesDepth)) {
    if (xml.is(Ns::Chart, "tx")) {
      std::vector<std::string> name;
      readValues(xml, xml.depth(), name);
      std::string joined;
      for (const std::string& v : name) joined += v;
      if (!joined.empty()) texts.seriesNames.push_back(std::move(joined));
    } else if (xml.is(Ns::Chart, "cat") || xml.is(Ns::Chart, "xVal")) {
      std::vector<std::string> labels;
      readValues(xml, xml.depth(), labels);
      // Whole lists are compared, order included. After a series with Q1, Q2, another with the
      // same labels adds nothing, but one with Q1, Q3 adds both, so Q1 is then given twice.
      if (!labels.empty() && std::find(texts.categoryLists.begin(), texts.categoryLists.end(), labels) ==
                                 texts.categoryLists.end())
        texts.categoryLists.push_back(std::move(labels));
    }
  }
}

void readPlotArea(XmlScanner& xml, ChartTexts& texts) {
  const int plotDepth = xml.depth();
  while (xml.nextChild(plotDepth)) {
    if (xml.ns() != Ns::Chart) continue;
    const std::string_view local = xml.localName();
    // A plot area may hold several charts; the series of each go into the same lists.
    if (endsWith(local, "Chart")) {  // c:barChart, c:pie3DChart, ...: its series
      const int chartDepth = xml.depth();
      while (xml.nextChild(chartDepth))
        if (xml.is(Ns::Chart, "ser")) readSeries(xml, texts);
    } else if (endsWith(local, "Ax")) {  // c:catAx, c:valAx, c:dateAx, c:serAx
      const int axisDepth = xml.depth();
      while (xml.nextChild(axisDepth))
        if (xml.is(Ns::Chart, "title")) readTitle(xml, texts.axisTitles);
    }
  }
}

}  // namespace

std::vector<std::string> readChartTexts(QByteArrayView bytes, const QString& partName) {
  XmlScanner xml(bytes, partName);
  xml.startRoot(Ns::Chart, "chartSpace", QStringLiteral("a chart"));
  ChartTexts texts;
  // The root is at depth 1, so this loop visits its children and the inner one those of c:chart,
  // at depth 2.
  while (xml.nextChild(1)) {
    if (!xml.is(Ns::Chart, "chart")) continue;
    while (xml.nextChild(2)) {
      if (xml.is(Ns::Chart, "title"))
        readTitle(xml, texts.titles);
      else if (xml.is(Ns::Chart, "plotArea"))
        readPlotArea(xml, texts);
    }
  }
  std::vector<std::string> out = std::move(texts.titles);
  for (auto* list : {&texts.axisTitles, &texts.seriesNames})
    for (std::string& t : *list) out.push_back(std::move(t));
  for (std::vector<std::string>& labels : texts.categoryLists)
    for (std::string& t : labels) out.push_back(std::move(t));
  return out;
}
