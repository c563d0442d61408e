/*
 * Rounds a buffer inwards to whole 2 MiB pages and advises the kernel on those alone.
 */
#include "hugepages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace sparkburn {

void AdviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kPage = kHugePageBytes;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // From 1 MiB, 4 MiB long: first is 2 MiB, last 4 MiB, one page.
    const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kPage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace sparkburn
