// The one allocator of the large buffers: blocks of a huge page or more aligned to huge pages,
// smaller ones plain, failure as std::bad_alloc; and the memory budget's slack, which the core
// writes down on its own, agreeing with what the allocator takes.

#include "largeallocation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "allocationslack.h"

namespace sparkburn {
namespace {

constexpr std::size_t kHuge = kHugePageBytes;

TEST(LargeAllocation, HugePageOrMoreIsAlignedToHugePages) {
    struct Case {
        const char* name;
        std::size_t bytes;
        bool aligned;
    };
    const Case cases[] = {
        {"nothing", 0, false},
        {"one_byte", 1, false},
        {"just_under_a_huge_page", kHuge - 1, false},
        {"one_huge_page", kHuge, true},
        {"just_over_one", kHuge + 1, true},
        {"three_and_a_bit", 3 * kHuge + 5, true},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<char, FreeLarge> block(static_cast<char*>(AllocateLarge(c.bytes)));
        ASSERT_NE(block, nullptr) << c.name;
        if (c.aligned) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % kHuge, 0u) << c.name;
        }
        if (c.bytes > 0) {
            std::memset(block.get(), 0x5a, c.bytes);  // all of it is the caller's
            EXPECT_EQ(block.get()[c.bytes - 1], 0x5a) << c.name;
        }
    }
}

TEST(LargeAllocation, SlackStepsUpAtTheAllocatorsHugePage) {
    // Below a huge page the allocator is malloc, which the budget counts a page and a chunk's
    // header at most; from one up it reserves the alignment, a huge page, on top.
    EXPECT_LT(AllocationSlack(kHuge - 1), 2 * 4096u);
    EXPECT_GE(AllocationSlack(kHuge), kHuge);
}

// The address space the process has mapped (VmSize), read without allocating.
std::uint64_t MappedBytes() {
    char text[8192];
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t size = read(fd, text, sizeof text - 1);
    close(fd);
    text[size > 0 ? size : 0] = '\0';
    const char* field = std::strstr(text, "VmSize:");
    return field ? std::strtoull(field + 7, nullptr, 10) * 1024 : 0;
}

// What an address-space limit counts: the blocks of a fresh process, which glibc maps on their
// own from 128 KiB up (its threshold of mapping, until freeing a mapped block raises it; the
// test fixes it there).
TEST(LargeAllocation, AddressSpaceTakenIsNoMoreThanCounted) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own allocator maps memory its own way";
#endif
    ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 128 << 10), 1);  // as a fresh process has it
    const std::size_t sizes[] = {128 << 10, (128 << 10) + 1, kHuge - 1,        kHuge,
                                 kHuge + 1, 2 * kHuge,       3 * kHuge + 4096, 5 * kHuge - 8};
    for (const std::size_t bytes : sizes) {
        const std::uint64_t before = MappedBytes();
        const std::unique_ptr<char, FreeLarge> block(static_cast<char*>(AllocateLarge(bytes)));
        const std::uint64_t taken = MappedBytes() - before;
        ASSERT_NE(before, 0u) << "no VmSize in /proc/self/status";
        EXPECT_GE(taken, bytes) << bytes;
        EXPECT_LE(taken, bytes + AllocationSlack(bytes)) << bytes;
    }
}

TEST(LargeAllocation, NoMemoryIsNullOrBadAlloc) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer aborts on an allocation of impossible size";
#endif
    const std::size_t impossible[] = {SIZE_MAX - kHuge, SIZE_MAX - kHuge + 1, SIZE_MAX};
    for (const std::size_t bytes : impossible) {
        EXPECT_EQ(TryAllocateLarge(bytes), nullptr) << bytes;
        EXPECT_THROW(AllocateLarge(bytes), std::bad_alloc) << bytes;
    }
}

}  // namespace
}  // namespace sparkburn
