#include "bandhandover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sparkburn {
namespace {

// Runs `work(thread)` on `threads` threads and joins them.
template <class Work>
void OnThreads(int threads, Work work) {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) running.emplace_back([&work, t] { work(t); });
    for (std::thread& thread : running) thread.join();
}

// Bands written in a random order over several threads are given on in their order, each once,
// never two gives at once, and each give sees what its band's writer wrote (ThreadSanitizer
// checks that the give happens after the writing).
TEST(BandHandOver, GivesEveryBandOnceInOrderWhateverOrderTheyAreWritten) {
    std::mt19937 random(20261225);
    for (int round = 0; round < 20; ++round) {
        const std::size_t bands = 1 + random() % 300;
        const int threads = 1 + static_cast<int>(random() % 8);
        std::vector<std::size_t> order(bands);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<std::uint64_t> written(bands);  // plain memory, as a band's block is
        std::vector<std::size_t> given;
        std::atomic<int> giving{0};
        bool overlapped = false, unseen = false;
        BandHandOver handOver(bands, bands, [&](std::size_t b) {
            overlapped |= giving.fetch_add(1) != 0;
            unseen |= written[b] != b + 1;
            given.push_back(b);
            giving.fetch_sub(1);
        });
        handOver.levelsKnown(bands);
        std::atomic<std::size_t> next{0};
        OnThreads(threads, [&](int) {
            for (std::size_t i; (i = next.fetch_add(1)) < bands;) {
                const std::size_t b = order[i];
                ASSERT_TRUE(handOver.waitToStart(b));
                written[b] = b + 1;
                handOver.markWritten(b);
            }
        });
        SCOPED_TRACE(::testing::Message() << bands << " bands on " << threads << " threads");
        std::vector<std::size_t> expected(bands);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(given, expected);
        EXPECT_EQ(handOver.given(), bands);
        EXPECT_FALSE(overlapped);
        EXPECT_FALSE(unseen);
        EXPECT_FALSE(handOver.stopped());
    }
}

// Bands taken in their order, as Workers hands them out, by `threads` threads, with the levels
// coming in one by one from a thread of their own: a band starts only after its level, and the
// bands started and not given on never number more than the window of `ahead`.
void ExpectStartsAfterItsLevelWithin(std::size_t ahead, int threads) {
    SCOPED_TRACE(::testing::Message() << "window " << ahead << ", " << threads << " threads");
    constexpr std::size_t kBands = 200;
    std::atomic<std::size_t> inHand{0}, mostInHand{0}, levels{0};
    std::atomic<bool> early{false};
    BandHandOver handOver(kBands, ahead, [&](std::size_t) { inHand.fetch_sub(1); });
    std::atomic<std::size_t> next{0};
    OnThreads(threads + 1, [&](int t) {
        if (t == threads) {  // the chain of levels
            for (std::size_t b = 0; b < kBands; ++b) {
                levels.store(b + 1);
                handOver.levelsKnown(b + 1);
                std::this_thread::yield();
            }
            return;
        }
        for (std::size_t b; (b = next.fetch_add(1)) < kBands;) {
            ASSERT_TRUE(handOver.waitToStart(b));
            if (levels.load() <= b) early = true;
            const std::size_t now = inHand.fetch_add(1) + 1;
            for (std::size_t most = mostInHand.load();
                 now > most && !mostInHand.compare_exchange_weak(most, now);) {
            }
            handOver.markWritten(b);
        }
    });
    EXPECT_FALSE(early);
    EXPECT_LE(mostInHand.load(), ahead);
    EXPECT_EQ(handOver.given(), kBands);
}

TEST(BandHandOver, ABandStartsOnlyAfterItsLevelAndWithinTheWindow) {
    for (const std::size_t ahead : {1, 2, 5})
        for (const int threads : {1, 3, 8}) ExpectStartsAfterItsLevelWithin(ahead, threads);
}

// stop() ends every wait, for the level and for the window alike, and later waits too, and
// nothing more is given on.
TEST(BandHandOver, StopWakesEveryWaiterAndGivesNothingMore) {
    std::atomic<int> gives{0};
    BandHandOver handOver(4, 1, [&](std::size_t) { ++gives; });
    handOver.levelsKnown(2);
    ASSERT_TRUE(handOver.waitToStart(0));
    std::vector<int> started(2, -1);
    std::thread forWindow([&] { started[0] = handOver.waitToStart(1); });  // band 0 not given
    std::thread forLevel([&] { started[1] = handOver.waitToStart(3); });   // no level yet
    handOver.stop();
    forWindow.join();
    forLevel.join();
    EXPECT_EQ(started, (std::vector<int>{0, 0}));
    EXPECT_FALSE(handOver.waitToStart(0));
    handOver.markWritten(0);
    EXPECT_EQ(gives.load(), 0);
    EXPECT_TRUE(handOver.stopped());
}

// A give that throws stops the hand-over: the exception leaves the markWritten that gave, and a
// band waiting for the window stops waiting.
TEST(BandHandOver, AFailedGiveStopsItAndLeavesTheGiver) {
    BandHandOver handOver(3, 1, [](std::size_t b) {
        if (b == 0) throw std::runtime_error("pane full");
    });
    handOver.levelsKnown(3);
    ASSERT_TRUE(handOver.waitToStart(0));
    bool started = true;
    std::thread waiting([&] { started = handOver.waitToStart(1); });
    EXPECT_THROW(handOver.markWritten(0), std::runtime_error);
    waiting.join();
    EXPECT_FALSE(started);
    EXPECT_TRUE(handOver.stopped());
    EXPECT_EQ(handOver.given(), 0u);
}

}  // namespace
}  // namespace sparkburn
