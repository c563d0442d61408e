#pragma once
// The hand-over of emission's bands on threads: bands of rows are written on any thread and in
// any order, and given on (their moves to the clock, their blocks to the pane) strictly in their
// order, by one thread at a time, while the others go on writing. Waits block; a thread that
// waits costs no processor time.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace sparkburn {

// What it promises, for `bands` bands and a window of `ahead` (at least 1):
// - Order. Band b is given on exactly once, after markWritten(b) and after band b - 1 has
//   been given on. Calls of `give` never overlap, and each happens after the writing of its
//   band and after the give before it, so `give` may use what the writers and the earlier gives
//   left without locks of its own. Whichever thread marks the next band written gives it on,
//   and every written band after it, before its markWritten returns; another thread's band
//   written meanwhile is taken by that same giver, never left behind.
// - Window. waitToStart(b) lets band b start only once its level is known (levelsKnown(n) with
//   n > b) and b < given() + ahead: the bands started and not yet given on are always fewer
//   than `ahead` + 1, whatever the threads' timing, so the text held stays a few bands.
// - Failure. stop() wakes every waiting thread at once: waitToStart then returns false, as it
//   does for every call after it, and no give starts after it (one under way finishes). A give
//   that throws stops the hand-over, and the exception leaves the markWritten that gave.
// - Progress. The hand-over itself waits for no band that no thread has in hand. Its user sees
//   to that: every band below b, and the levels, must be in the hands of threads that do not
//   wait for b, or stop() be called. On Workers, which hands its tasks out in increasing order,
//   the levels are a task below every band's and the bands are tasks in their order, and every
//   task calls stop() when it fails.
class BandHandOver {
public:
    // Gives band b on; called as promised above. Throws to stop the hand-over.
    using Give = std::function<void(std::size_t band)>;

    BandHandOver(std::size_t bands, std::size_t ahead, Give give);
    BandHandOver(const BandHandOver&) = delete;
    BandHandOver& operator=(const BandHandOver&) = delete;

    // Bands [0, count) know the level they start from; count only grows.
    void levelsKnown(std::size_t count);
    // Blocks until band b may be written (true), or the hand-over stops (false).
    [[nodiscard]] bool waitToStart(std::size_t band);
    // Band b is written; gives it and the written bands after it on where it is the next one.
    void markWritten(std::size_t band);
    // A task failed: every wait ends, no band is given on from now.
    void stop() noexcept;

    std::size_t given() const;
    bool stopped() const;

private:
    void giveWritten(std::unique_lock<std::mutex>& lock);
    // Where band b waits: its own slot, so that a level or a give wakes the one thread it lets
    // start, not every waiting one (bands further apart than the slots may share one).
    std::condition_variable& slotOf(std::size_t band) { return m_slots[band % kSlots]; }
    void wakeAll();

    static constexpr std::size_t kSlots = 64;
    const std::size_t m_ahead;
    const Give m_give;
    mutable std::mutex m_mutex;
    std::condition_variable m_slots[kSlots];
    std::vector<bool> m_written;  // the rest under m_mutex
    std::size_t m_levels = 0;
    std::size_t m_given = 0;
    bool m_giving = false;  // a thread is inside giveWritten
    bool m_stopped = false;
};

}  // namespace sparkburn
