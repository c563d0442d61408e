#pragma once
// What the process's allocator may take beyond the bytes asked for, which the memory checks
// count for the run's large buffers. sparkburn-cli's operator new (cli/largeallocations.h) gives
// an allocation of a huge page or more whole huge pages, aligned, which glibc does by reserving
// the alignment on top (an address-space limit counts it, and a huge page touched is resident
// whole); one of 128 KiB or more is mapped on its own, rounded to a page; a smaller one costs the
// heap a few bytes, not counted. Elsewhere (the window) this overcounts by at most as much,
// which the checks can afford.

#include <cstdint>

namespace sparkburn {

inline constexpr std::uint64_t kHugePageBytes = std::uint64_t(2) << 20;

inline std::uint64_t AllocationSlack(std::uint64_t bytes) {
    constexpr std::uint64_t kPage = 4096, kMapped = std::uint64_t(128) << 10;
    if (bytes < kMapped) return 0;
    if (bytes < kHugePageBytes) return kPage;
    return (kHugePageBytes - bytes % kHugePageBytes) % kHugePageBytes + kHugePageBytes;
}

}  // namespace sparkburn
