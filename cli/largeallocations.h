#pragma once
// How sparkburn-cli's global operator new takes memory (see largeallocations.cpp): an allocation
// of a huge page or more is aligned to huge pages and advised to use them; a smaller one is plain
// malloc, as the library's own operator new does. Everything it returns is released by free.

#include <cstdint>
#include <cstdlib>

#include "hugepages.h"

namespace sparkburn {

inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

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
