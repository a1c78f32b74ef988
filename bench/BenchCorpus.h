#pragma once

#include <QString>
#include <QtGlobal>

// A deterministic corpus of generated decks with known answers, for the benchmark.
struct BenchCorpusLayout {
  int decks = 1000;
  int slides = 20;
  int boxes = 6;  // top-level text boxes per slide
  quint64 seed = 1;
  // Share of text boxes that hold the needle (per mille).
  int needlePerMille = 40;
};

struct BenchManifest {
  BenchCorpusLayout layout;
  QString needle;
  qint64 rowsMatchCase = 0;   // rows the window lists with "Match case"
  qint64 rowsIgnoreCase = 0;  // rows it lists with "Ignore case"
  // Rows with "Ignore case" searching inside shapes too (deckscour-find --deep):
  // the needle also sits in table cells, group members, diagrams, charts and notes.
  qint64 rowsDeep = 0;
  qint64 bytes = 0;  // total size of the deck files
};

// The needle phrase the corpus hides; other text never contains it.
inline constexpr const char* benchNeedle = "Training path";

// Writes the decks and manifest.json into dir (made anew) and returns the manifest.
BenchManifest writeBenchCorpus(const BenchCorpusLayout& layout, const QString& dir);
// Reads dir/manifest.json; false when it is missing or unreadable.
bool readBenchManifest(const QString& dir, BenchManifest& manifest);
