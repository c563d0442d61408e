#pragma once
// Large buffers filled once from end to end (a decoded board, the program text) spend much of
// their time in page faults with 4 KiB pages; asking for transparent huge pages cuts that.

#include <cstddef>

namespace sparkburn {

// Advises the kernel to back [data, data + bytes) with huge pages. Call before the memory is
// first touched; a hint only: does nothing where it is not supported.
void AdviseHugePages(void* data, std::size_t bytes);

}  // namespace sparkburn
