#pragma once
// The run's pauses: lets the window repaint and take commands. The core calls it after every
// sampled row, every removal and every emitted row, millions of times on a large board, so a
// call that comes sooner than `interval` after the last real pump returns at once; the first
// call pumps.

#include <chrono>
#include <functional>

#include "runports.h"

namespace sparkburn {

class WindowEventPump final : public EventPump {
public:
    using Clock = std::chrono::steady_clock;
    // About a screen refresh: repaints cost little next to the run, yet the window never
    // waits longer than a sampled row for input.
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(15);

    // `beforeEvents` runs before each real pump (flush the output, schedule the repaint).
    explicit WindowEventPump(std::function<void()> beforeEvents,
                             Clock::duration interval = kInterval);

    void processEvents() override;

private:
    // A pause costs at most a sampled or emitted row, well under a millisecond: the clock is
    // read at every 16th.
    static constexpr unsigned kCallsPerClockReading = 16;

    std::function<void()> m_beforeEvents;
    unsigned m_calls = 0;
    Clock::duration m_interval;
    Clock::time_point m_last;
};

}  // namespace sparkburn
