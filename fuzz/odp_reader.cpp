// Fuzz target: the OpenDocument presentation reader on arbitrary bytes. A
// Failure is the expected answer to bad input.
#include <cstddef>
#include <cstdint>

#include "base/Failure.h"
#include "readers/PresentationReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both ways of reading: the shapes, and deep into groups, tables and notes.
  for (const ReadDetail detail : {ReadDetail::WithBoxes, ReadDetail::Deep}) {
    try {
      readOdfPresentation(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), detail);
    } catch (const Failure&) {
    }
  }
  return 0;
}
