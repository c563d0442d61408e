#include "workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sparkburn {
namespace {

TEST(Workers, CallsEveryTaskOnceOverAllThreadsAndReportsFromTheCaller) {
    for (int jobs : {1, 2, 8}) {
        Workers workers(jobs);
        EXPECT_EQ(workers.jobs(), jobs);
        for (std::int64_t count : {0, 1, 7, 1000}) {  // the threads serve batch after batch
            std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));
            std::vector<std::int64_t> reported;
            const auto caller = std::this_thread::get_id();
            workers.forEach(
                count, [&](std::int64_t i) { ++calls[static_cast<std::size_t>(i)]; },
                [&](std::int64_t done) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    reported.push_back(done);
                });
            for (const auto& c : calls) {
                EXPECT_EQ(c.load(), 1) << jobs << " jobs, " << count;
            }
            for (std::size_t r = 1; r < reported.size(); ++r) {
                EXPECT_LT(reported[r - 1], reported[r]);
            }
            if (!reported.empty()) {
                EXPECT_LE(reported.back(), count);
            }
        }
    }
}

TEST(Workers, RethrowsTheFirstFailureAfterEveryStartedTaskHasReturned) {
    Workers workers(4);
    std::atomic<int> running{0};
    const auto task = [&](std::int64_t i) {
        ++running;
        std::this_thread::yield();
        --running;
        if (i == 3) throw std::runtime_error("task 3");
    };
    EXPECT_THROW(workers.forEach(100, task), std::runtime_error);
    EXPECT_EQ(running.load(), 0);
    // Progress is reported only after the caller's own tasks, so with one job it surely is.
    Workers one(1);
    const auto nothing = [](std::int64_t) {};
    const auto failingProgress = [](std::int64_t) { throw std::logic_error("p"); };
    EXPECT_THROW(one.forEach(5, nothing, failingProgress), std::logic_error);
    std::atomic<int> after{0};
    workers.forEach(10, [&](std::int64_t) { ++after; });  // still usable
    EXPECT_EQ(after.load(), 10);
}

// Fewer jobs than started: the batches run on that many threads, the caller among them, and
// on all again once asked.
TEST(Workers, RunsOnFewerJobsWhenAsked) {
    Workers workers(8);
    for (const int jobs : {3, 1, 8}) {
        workers.useJobs(jobs);
        EXPECT_EQ(workers.jobs(), jobs);
        EXPECT_EQ(workers.started(), 8);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::atomic<int> calls{0};
        workers.forEach(2000, [&](std::int64_t) {
            ++calls;
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(calls.load(), 2000);
        EXPECT_LE(static_cast<int>(threads.size()), jobs);
    }
    workers.useJobs(0);
    EXPECT_EQ(workers.jobs(), 1);
}

// Tasks are handed out in increasing order, so a task may block until the one below it has
// started: were a task handed out before a lower one, every thread could end up waiting for
// tasks none of them holds, and this would hang.
TEST(Workers, ATaskMayWaitForTheOneBelowIt) {
    for (int jobs : {1, 2, 3, 8}) {
        Workers workers(jobs);
        constexpr std::int64_t kCount = 400;
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<bool> started(kCount);
        workers.forEach(kCount, [&](std::int64_t i) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return i == 0 || started[static_cast<std::size_t>(i - 1)]; });
            started[static_cast<std::size_t>(i)] = true;
            changed.notify_all();
        });
        EXPECT_EQ(std::count(started.begin(), started.end(), true), kCount) << jobs << " jobs";
    }
}

TEST(Workers, PartsCoverTheRangeInOrderWithSizesWithinOne) {
    for (std::int64_t count : {0, 1, 5, 64, 1001})
        for (std::int64_t parts : {1, 2, 3, 8, 70}) {
            std::int64_t next = 0;
            for (std::int64_t p = 0; p < parts; ++p) {
                const Range r = PartOf(count, parts, p);
                EXPECT_EQ(r.first, next);
                EXPECT_GE(r.last - r.first, count / parts);
                EXPECT_LE(r.last - r.first, count / parts + 1);
                next = r.last;
            }
            EXPECT_EQ(next, count);
        }
}

}  // namespace
}  // namespace sparkburn
