#pragma once

#include <QByteArrayView>
#include <QString>
#include <string>
#include <vector>

// The texts of a chart part (c:chartSpace) as its stored values give them,
// each one text, in this order: the chart's title, the axis titles (in the
// order of the axes), the series names (in the order of the series), then
// the category labels (of the first series; a later series only adds its
// labels when they differ from those taken). Titles are their rich text or
// their cached cell text; names and labels are the cached cell values or
// literals, numbers only when shown as stored (format "General"). A title
// the application makes up (a single series' name) is no text of its own.
// Empty texts are left out. Throws Failure when the part is no chart or is
// not well-formed.
std::vector<std::string> readChartTexts(QByteArrayView xml, const QString& partName);
