#include "eventpump.h"

#include <time.h>

#include <QCoreApplication>

namespace sparkburn {
namespace {

// The coarse clock: a few nanoseconds a reading against some twenty for the precise one, which
// at a million pauses a run was a tenth of it. Its steps (a few milliseconds) are far below
// the interval.
WindowEventPump::Clock::time_point CoarseNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return WindowEventPump::Clock::time_point(std::chrono::seconds(now.tv_sec) +
                                              std::chrono::nanoseconds(now.tv_nsec));
}

}  // namespace

// The first pause pumps at once (the tab switch and the cleared pane show as the run starts).
WindowEventPump::WindowEventPump(std::function<void()> beforeEvents, Clock::duration interval)
    : m_beforeEvents(std::move(beforeEvents)),
      m_interval(interval),
      m_last(Clock::time_point::min()) {}

void WindowEventPump::processEvents() {
    // Thinning pauses after every removal, a million times a run: most calls only count.
    if (m_calls++ % kCallsPerClockReading != 0 && m_interval > Clock::duration::zero()) return;
    if (m_last != Clock::time_point::min() && CoarseNow() - m_last < m_interval) return;
    m_beforeEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_last = CoarseNow();
}

}  // namespace sparkburn
