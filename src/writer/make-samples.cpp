// Writes the sample presentations into the folder given, at build time.
// Usage: make-samples <folder>

#include <cstdio>

#include "base/Failure.h"
#include "writer/SampleDecks.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-samples <folder>\n");
    return 2;
  }
  try {
    writeSampleDecks(QString::fromLocal8Bit(argv[1]));
  } catch (const Failure& failure) {
    std::fprintf(stderr, "make-samples: %s: %s\n", argv[1], qPrintable(failure.description()));
    return 1;
  }
  return 0;
}
