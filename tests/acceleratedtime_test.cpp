#include "acceleratedtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "emission.h"
#include "fakeports.h"
#include "nullports.h"
#include "plainmachinetime.h"

namespace sparkburn {
namespace {

// A move from rest to rest followed step by step, 1 µs a step, each at a constant acceleration
// (so the way it covers is its mean speed times the step): speed up while the way to brake
// from the speed after the step still fits, else hold the speed while that fits, else brake;
// until at rest. `reached` is where it stops.
double IntegratedSeconds(double distance, double feed, const MachineLimits& limits,
                         double* reached = nullptr) {
    const double top = (limits.maxFeed > 0 ? std::min(feed, limits.maxFeed) : feed) / 60;
    const double a = limits.acceleration;
    const double dt = 1e-6;
    double at = 0, speed = 0, seconds = 0;
    const auto fits = [&](double from, double v) { return distance - from >= v * v / (2 * a); };
    do {
        const double faster = std::min(speed + a * dt, top);
        double next = std::max(speed - a * dt, 0.0);
        if (fits(at + (speed + faster) / 2 * dt, faster)) {
            next = faster;
        } else if (fits(at + speed * dt, speed)) {
            next = speed;
        }
        at += (speed + next) / 2 * dt;
        speed = next;
        seconds += dt;
    } while (speed > 0);
    if (reached) *reached = at;
    return seconds;
}

struct MoveCase {
    const char* name;
    double distance;  // mm
    double feed;      // mm/min
    MachineLimits limits;
};

const MoveCase kMoves[] = {
    {"plunge_reaches_its_feed", 0.5003, 100, {100, 0}},
    {"lift_slow_machine", 0.5, 100, {10, 0}},
    {"step_to_the_next_spark_triangle", 0.3, 4800, {100, 0}},
    {"long_move_trapezoid", 12, 4800, {1000, 0}},
    {"feed_capped", 3, 4800, {10, 500}},
    {"cap_above_the_feed", 0.5, 100, {25, 500}},
    {"just_reaches_the_feed", 0.25, 300, {100, 0}},  // d a = v^2
};

TEST(AcceleratedTime, AMoveAgreesWithItsStepByStepIntegration) {
    for (const MoveCase& c : kMoves) {
        double reached = 0;
        const double expected = IntegratedSeconds(c.distance, c.feed, c.limits, &reached);
        ASSERT_NEAR(reached, c.distance, 1e-9) << c.name;
        EXPECT_NEAR(AcceleratedMoveSeconds(c.distance, c.feed, c.limits), expected, 5e-6) << c.name;
    }
    // Where the feed is reached, the move takes d / v + v / a: v / a more than without
    // acceleration, the time lost speeding up and braking.
    EXPECT_DOUBLE_EQ(AcceleratedMoveSeconds(12, 4800, {1000, 0}), 12.0 / 80 + 80.0 / 1000);
    EXPECT_DOUBLE_EQ(AcceleratedMoveSeconds(0.3, 4800, {100, 0}), 2 * std::sqrt(0.3 / 100));
}

// A program of a few moves read in pieces that split its lines and words: each G1 move as its
// integration gives it, the ones before a feed counted apart, G0 and G92 without time.
TEST(AcceleratedTime, AProgramReadInPiecesIsItsMovesOneAfterAnother) {
    const std::string program =
        "G21\r\nG90\r\nG92 X0 Y0 Z10\r\nG1 Z11\r\n"
        "G1 X0.30 Y0.50 F4800\r\n"
        "G1 Z10.000 F100 (plunge)\r\n"
        "g1 z10.5 ; lift\r\n"
        "G0 X5 Y5\r\n"
        "G1 X5 Y17\r\n"
        "G92 X0 Y0\r\n"
        "X3 Y4\r\n"
        "M2";
    const MachineLimits limits{25, 500};
    const double expected = IntegratedSeconds(std::hypot(0.3, 0.5), 4800, limits) +
                            IntegratedSeconds(1, 100, limits) +
                            IntegratedSeconds(0.5, 100, limits) +
                            IntegratedSeconds(12, 100, limits) + IntegratedSeconds(5, 100, limits);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, program.size()}) {
        AcceleratedClock clock(limits);
        for (std::size_t at = 0; at < program.size(); at += piece)
            clock.read(std::string_view(program).substr(at, piece));
        const MachineTimeEstimate estimate = clock.estimate();
        EXPECT_NEAR(estimate.seconds, expected, 2e-5) << piece;
        EXPECT_EQ(estimate.movesWithoutFeed, 1) << piece;
    }
}

// With an acceleration no machine has, a whole program takes what the plain estimate says; the
// scientific words of the window's program are read as numbers, as its clock reads them.
TEST(AcceleratedTime, WithoutLimitsItIsThePlainEstimate) {
    for (const std::int32_t burn : {300, -2000000000}) {
        Grid grid = MakeGrid(30, 20, 1);
        for (int j = 0; j < 20; ++j)
            for (int k = 0; k < 30; ++k) grid.map.set(k, j, (j * 31 + k * 7) % 5 == 0);
        fake::Pane pane;
        fake::Pump pump;
        NullCanvas canvas;
        const RunOutputs outputs{canvas, pane, pump};
        RunPlan plan;  // the window's run, with nothing drawn
        plan.preview = plan.discs = false;
        WriteHeader(pane);
        EmitSparks(grid, 1, burn, 1, outputs, plan);
        MarkSparks(grid, outputs, plan);
        std::string program;
        for (const std::string& line : pane.lines) program += line + "\n";
        if (burn < 0) {
            ASSERT_NE(program.find("E005"), std::string::npos);
        }
        AcceleratedClock clock({1e12, 0});
        clock.read(program);
        const MachineTimeEstimate plain = test::PlainMachineTime(program);
        EXPECT_NEAR(clock.estimate().seconds, plain.seconds, plain.seconds * 1e-9) << burn;
        EXPECT_EQ(clock.estimate().movesWithoutFeed, plain.movesWithoutFeed);
    }
}

}  // namespace
}  // namespace sparkburn
