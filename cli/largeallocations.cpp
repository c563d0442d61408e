// The global allocation functions of sparkburn-cli (this file is linked into the executable
// only). A run fills a few large buffers once from end to end: the spark map (a byte per grid
// point, 6.4 MB for the example board at resolution 20) and the blocks of the program text
// (13 MB there). With 4 KiB pages each of them costs thousands of page faults; an allocation
// of a huge page or more is therefore aligned to huge pages and advised to use them. Smaller
// ones are plain malloc, as the library's own operator new does.

#include <cstdint>
#include <cstdlib>
#include <new>

#include "hugepages.h"

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;  // bytes

void* allocate(std::size_t bytes) {
    if (bytes >= kHugePage && bytes <= SIZE_MAX - kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        void* block = std::aligned_alloc(kHugePage, rounded);
        if (block) sparkburn::AdviseHugePages(block, rounded);
        return block;
    }
    return std::malloc(bytes == 0 ? 1 : bytes);
}

}  // namespace

void* operator new(std::size_t bytes) {
    for (;;) {
        if (void* block = allocate(bytes)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

// Everything above comes from malloc or aligned_alloc, which free releases alike.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
