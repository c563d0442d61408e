// The run's pauses: a real pump flushes, then handles pending events; a pause sooner than the
// interval after the last real pump returns at once.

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
        bool pumps;
    };
    const Case cases[] = {
        {"no interval: every pause pumps", milliseconds(0), true},
        {"an interval not yet over: no pause pumps", hours(1), false},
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
        for (int pause = 0; pause < 3; ++pause) pump.processEvents();
        EXPECT_EQ(timerFired, c.pumps);
        EXPECT_EQ(flushes, c.pumps ? 3 : 0);
        EXPECT_EQ(flushedFirst, c.pumps) << "the output is flushed before events are handled";
        QApplication::processEvents();  // the timer of a case that did not pump
    }
}

}  // namespace
}  // namespace sparkburn::test
