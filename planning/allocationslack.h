#pragma once
// What the process's allocator may take beyond the bytes asked for, which the memory checks
// count for the run's large buffers. sparkburn-cli's operator new (TryAllocateLarge,
// system/largeallocation.h) gives an allocation of a huge page or more whole huge pages,
// aligned, which glibc does by reserving the alignment on top (an address-space limit counts it,
// and a huge page touched is resident whole); one of 128 KiB or more is mapped on its own with
// its chunk's header, rounded to a page; a smaller one costs the heap a few bytes, not counted.
// Elsewhere (the window) this overcounts by at most as much, which the checks can afford.

#include <cstdint>

namespace sparkburn {

inline std::uint64_t AllocationSlack(std::uint64_t bytes) {
    // glibc's header of a mapped chunk, with the size rounded to 16: at most 24 bytes
    constexpr std::uint64_t kPage = 4096, kMapped = std::uint64_t(128) << 10, kHeader = 32;
    // kHugePageBytes of system/hugepages.h, which the core does not link; written again here,
    // and held to it by tests/largeallocation_test.cpp
    constexpr std::uint64_t kHugePage = std::uint64_t(2) << 20;
    if (bytes < kMapped) return 0;
    if (bytes < kHugePage) return kPage + kHeader;
    // the header and the alignment's reserve together take a huge page and a page
    return (kHugePage - bytes % kHugePage) % kHugePage + kHugePage + kPage;
}

}  // namespace sparkburn
