#pragma once
// Large buffers filled once from end to end (a decoded board, the program text) spend much of
// their time in page faults with 4 KiB pages; asking for transparent huge pages cuts that.

#include <cstddef>

namespace sparkburn {

// A transparent huge page of x86-64 (and of arm64 with 4 KiB pages): 2 MiB. The run's memory
// budget counts the allocator's slack with the same figure (planning/allocationslack.h, which
// links nothing of this folder; tests/largeallocation_test.cpp holds the two together).
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Advises the kernel to back [data, data + bytes) with huge pages. Call before the memory is
// first touched; a hint only: does nothing where it is not supported.
void AdviseHugePages(void* data, std::size_t bytes);

}  // namespace sparkburn
