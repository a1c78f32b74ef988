#include "base/HeapTuning.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedHeapMemory() {
#if defined(__GLIBC__)
  // Up to 64 MB free at the top of a heap stays; the heap grows 16 MB at a time.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
}
