#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The floor: read each deck, inflate every slide part whole and count byte
// matches of the needle, without parsing anything. No reader can beat it.
struct RawBaselineResult {
  qint64 decks = 0;
  qint64 slideXmlBytes = 0;  // inflated slide XML (and with deep parts theirs)
  qint64 matches = 0;
};

// With `deepParts`, the parts a search inside shapes reads too: notes pages,
// diagram data and drawings, charts.
RawBaselineResult rawInflateAndScan(const QStringList& files, const QByteArray& needle,
                                    bool deepParts = false);
