#pragma once

#include <QString>
#include <QtGlobal>

// The folder of real presentations the corpus tests read: DECKSCOUR_CORPUS_DIR
// when it is set to something, else the one beside the project. (An empty
// value would make every path below it absolute, from the root.)
inline QString corpusDir() {
  const QString set = qEnvironmentVariable("DECKSCOUR_CORPUS_DIR");
  return set.isEmpty() ? QStringLiteral(DECKSCOUR_CORPUS_DIR) : set;
}
