// Fuzz target: the legacy .ppt reader (and the compound-file reader under it)
// on arbitrary bytes. A Failure is the expected answer to bad input.
#include <cstddef>
#include <cstdint>

#include "base/Failure.h"
#include "readers/PresentationReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both ways of reading: the shapes, and deep into groups and notes.
  for (const ReadDetail detail : {ReadDetail::WithBoxes, ReadDetail::Deep}) {
    try {
      readBinaryPresentation(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), detail);
    } catch (const Failure&) {
    }
  }
  return 0;
}
