#include <cxxabi.h>

// When a thread ends, MinGW's threads library runs its clean-ups in the order
// they were registered: the one that frees the emulated thread-local storage,
// and the C++ runtime's, which destroys the thread_local objects kept in it.
// The storage's registers first when a thread_local is touched before the
// runtime has registered its own, and then each thread_local destructor of an
// ending thread works on freed memory (Qt's stack for regular expressions
// crashed deckscour-find's workers so). Registered here, before main and
// before the program's other constructors, the runtime's clean-up comes first.
namespace {

void nothingToDestroy(void*) {}

[[gnu::constructor(101)]] void registerThreadExitFirst() {
  static int none = 0;
  abi::__cxa_thread_atexit(nothingToDestroy, &none, nullptr);
}

}  // namespace

// Named to the linker, which otherwise leaves this file out of the programs (nothing calls it).
extern "C" const int deckscourThreadExitOrder = 0;
