#pragma once
// How sparkburn-cli's global operator new takes memory (see largeallocations.cpp): an allocation
// of a huge page or more is aligned to huge pages and advised to use them; a smaller one is plain
// malloc, as the library's own operator new does. Everything it returns is released by free.
// The memory checks count what this takes beyond the bytes with AllocationSlack.

#include <malloc.h>

#include <cstdint>
#include <cstdlib>

#include "allocationslack.h"
#include "hugepages.h"

namespace sparkburn {

// Called first in main, before any thread: all threads allocate from one arena. glibc would
// give each thread an arena of its own, which reserves 64 MiB of address space (an
// address-space limit counts it, whatever the run holds) and keeps the blocks its thread made
// and another let go, which no other thread reuses. The run's threads allocate a few large
// blocks each, so sharing one costs them nothing.
inline void SetUpAllocatorForCli() { mallopt(M_ARENA_MAX, 1); }

// Null where the system has no memory to give.
inline void* AllocateForCli(std::size_t bytes) {
    if (bytes >= kHugePageBytes && bytes <= SIZE_MAX - kHugePageBytes) {
        const std::size_t rounded = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
        void* block = std::aligned_alloc(kHugePageBytes, rounded);
        if (block) AdviseHugePages(block, rounded);
        return block;
    }
    return std::malloc(bytes == 0 ? 1 : bytes);
}

}  // namespace sparkburn
