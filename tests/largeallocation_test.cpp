// The one allocator of the large buffers: blocks of a huge page or more aligned to huge pages,
// smaller ones plain, failure as std::bad_alloc; and the memory budget's slack, which the core
// writes down on its own, agreeing with what the allocator rounds to.

#include "largeallocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "allocationslack.h"

namespace sparkburn {
namespace {

constexpr std::size_t kHuge = kHugePageBytes;

std::size_t RoundedToHugePages(std::size_t bytes) { return (bytes + kHuge - 1) / kHuge * kHuge; }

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

TEST(LargeAllocation, SlackCountedIsTheRoundingAndTheAlignmentOnTop) {
    // Below a huge page the allocator is malloc, which the budget counts as a page at most.
    EXPECT_EQ(AllocationSlack(kHuge - 1), 4096u);
    // From one huge page up: the block rounded up to whole huge pages, and glibc's reserve for
    // the alignment, one huge page more.
    for (const std::size_t bytes : {kHuge, kHuge + 1, 2 * kHuge - 1, 2 * kHuge, 7 * kHuge + 4096}) {
        EXPECT_EQ(bytes + AllocationSlack(bytes), RoundedToHugePages(bytes) + kHuge) << bytes;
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
