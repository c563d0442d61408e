// The global allocation functions of sparkburn-cli (this file is linked into the executable
// only). A run fills a few large buffers once from end to end: the spark map (a byte per grid
// point, 6.4 MB for the example board at resolution 20) and the blocks of the program text
// (13 MB there). With 4 KiB pages each of them costs thousands of page faults; an allocation
// of a huge page or more is therefore aligned to huge pages and advised to use them.

#include <new>

#include "largeallocation.h"

void* operator new(std::size_t bytes) {
    for (;;) {
        if (void* block = sparkburn::TryAllocateLarge(bytes)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

// Everything above comes from malloc or aligned_alloc, which free releases alike.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

// The nothrow forms (std::stable_sort's buffer, for one) go the same way, so every block that
// the deletes above free comes from here, also where a sanitizer supplies the forms left out.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
