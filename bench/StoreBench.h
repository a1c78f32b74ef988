#pragma once

#include <QString>
#include <QStringList>

#include "BenchCorpus.h"

// The deck store's figures on a corpus: deckscour-find --store filling a new
// store against a plain search, the next --store search in a new process,
// the window's first and second search in new processes, the store's size
// against the text it holds, peak memory. Prints them; false when an output
// differs from the plain search's.
bool storeFigures(const QString& dir, qint64 decks, const BenchManifest& manifest, const QString& find,
                  const QString& windowBench, int runs);
