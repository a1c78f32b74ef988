#pragma once

#include <QString>
#include <QStringList>

struct WarmSearchResult {
  double firstSeconds = 0;
  double secondSeconds = 0;
  qint64 firstRows = 0;
  qint64 secondRows = 0;
};

// Searches the list twice through the built-in host, as the window does
// (announcing the next files, which the host reads ahead): once cold, then
// again with the term in another letter case (same rows with "Ignore case"),
// so that the second run is served from the host's cache.
WarmSearchResult warmRepeatSearch(const QStringList& files, const QString& term);
