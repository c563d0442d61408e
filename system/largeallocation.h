#pragma once
// The one way the program takes memory for its large buffers, which are filled once from end to
// end (the spark map, the blocks of the program text): an allocation of a huge page or more is
// rounded up to whole huge pages, aligned to them and advised to use them, which saves most of
// its page faults; a smaller one is plain malloc. Everything it gives is released by free.
// sparkburn-cli's operator new takes every allocation this way (cli/largeallocations.cpp), the
// window's line store its text blocks. The memory checks count what this takes beyond the bytes
// with AllocationSlack (planning/allocationslack.h).

#include <cstdint>
#include <cstdlib>
#include <new>

#include "hugepages.h"

namespace sparkburn {

// Null where the system has no memory to give. Inline: sparkburn-cli's operator new calls it for
// every allocation.
inline void* TryAllocateLarge(std::size_t bytes) noexcept {
    if (bytes >= kHugePageBytes && bytes <= SIZE_MAX - kHugePageBytes) {
        const std::size_t rounded = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
        void* block = std::aligned_alloc(kHugePageBytes, rounded);
        if (block) AdviseHugePages(block, rounded);
        return block;
    }
    return std::malloc(bytes == 0 ? 1 : bytes);
}

// As TryAllocateLarge; throws std::bad_alloc where that gives null.
inline void* AllocateLarge(std::size_t bytes) {
    void* block = TryAllocateLarge(bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

// The deleter of a block from either, for std::unique_ptr.
struct FreeLarge {
    void operator()(void* block) const noexcept { std::free(block); }
};

}  // namespace sparkburn
