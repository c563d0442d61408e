// The run's pauses: a real pump flushes, then handles pending events; the first pause pumps,
// a pause sooner than the interval after the last real pump returns at once.

#include <QTimer>
#include <chrono>

#include "eventpump.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

TEST(EventPumpTest, PumpsOnlyWhenTheIntervalHasPassed) {
    using std::chrono::hours;
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        WindowEventPump::Clock::duration interval;
        int pumps;  // of 40 pauses
    };
    const Case cases[] = {
        {"no interval: every pause pumps", milliseconds(0), 40},
        {"an interval not yet over: only the first pause pumps", hours(1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool flushedFirst = false;
        bool timerFired = false;
        int flushes = 0;
        WindowEventPump pump(
            [&] {
                ++flushes;
                flushedFirst = flushedFirst || !timerFired;
            },
            c.interval);
        QTimer::singleShot(0, [&] { timerFired = true; });
        for (int pause = 0; pause < 40; ++pause) pump.processEvents();
        EXPECT_TRUE(timerFired);
        EXPECT_EQ(flushes, c.pumps);
        EXPECT_TRUE(flushedFirst) << "the output is flushed before events are handled";
    }
}

}  // namespace
}  // namespace sparkburn::test
