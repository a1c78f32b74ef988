#pragma once

// Lets the C library keep memory freed at the top of the heap for the next
// allocations instead of handing it back to the system at once. Reading
// decks and keeping them in the deck store allocates and frees many
// megabytes again and again (a batch of kept decks is freed in one go); given
// back each time, every page of it is faulted in anew by the next batch.
void keepFreedHeapMemory();
