#pragma once
// How sparkburn-cli's allocator is set up (see largeallocations.cpp, whose operator new takes
// every allocation through TryAllocateLarge, system/largeallocation.h).

#include <malloc.h>

namespace sparkburn {

// Called first in main, before any thread: all threads allocate from one arena. glibc would
// give each thread an arena of its own, which reserves 64 MiB of address space (an
// address-space limit counts it, whatever the run holds) and keeps the blocks its thread made
// and another let go, which no other thread reuses. The run's threads allocate a few large
// blocks each, so sharing one costs them nothing.
inline void SetUpAllocatorForCli() { mallopt(M_ARENA_MAX, 1); }

}  // namespace sparkburn
