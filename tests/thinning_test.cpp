/*
 * Checks the passes that thin a spark map along rows, columns and both diagonals. Small
 * hand-worked maps pin which points a pass keeps; random maps are compared with PlainPasses, a
 * point-by-point reference whose removals also give the expected green preview pixels and their
 * order. Other tests vary the window, the progress receiver and the number of workers, none of
 * which may change the resulting map. Thinning changes the grid it is given, so the tests copy the
 * map or grid first where they need the starting points again. The last test stands apart and
 * checks how a map counts the sparks of a row.
 */
#include "thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "fakeports.h"
#include "jobparameters.h"
#include "workers.h"

namespace sparkburn {
namespace {

using Points = std::vector<std::pair<int, int>>;  // (column, row)

constexpr std::int32_t kResolution = 10;  // PixelOf(1) = 2, so preview pixels differ from indices

Points Run(int count, int column, int row, int columnStep, int rowStep) {
    Points points;
    for (int i = 0; i < count; ++i) points.push_back({column + i * columnStep, row + i * rowStep});
    return points;
}

Points Pick(const Points& points, const std::vector<int>& indices) {
    Points picked;
    for (int i : indices) picked.push_back(points[i]);
    return picked;
}

// What the anti-diagonal pass leaves of a run at spacing 3 and 4 alike. Its anchors move up the
// columns and thin towards smaller ones: p2 removes p1 because p0 follows it, p3 then finds p1
// gone and leaves p2, p4 removes p3, and so on. The last point has no anchor beyond it and stays.
Points EvensAndLast(const Points& points) {
    Points picked;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (i % 2 == 0 || i + 1 == points.size()) picked.push_back(points[i]);
    return picked;
}

Grid GridOf(int width, int height, const Points& points) {
    Grid grid = MakeGrid(width, height, kResolution);
    for (const auto& [column, row] : points) grid.map.set(column, row, true);
    return grid;
}

// Goes column by column with rows ascending, which is the order of sorted pairs, so the result can
// be compared with Sorted directly.
Points SetPoints(const TSparkMap& map) {
    Points points;
    for (int column = 0; column < map.width(); ++column)
        for (int row = 0; row < map.height(); ++row)
            if (map.at(column, row)) points.push_back({column, row});
    return points;
}

Points Sorted(Points points) {
    std::sort(points.begin(), points.end());
    return points;
}

using Pass = void (*)(Grid&, std::int64_t, const RunOutputs&, const RunPlan&);

// Gives ThinSparkMap the signature of a single pass, so a case can name either. For such a case
// the spacing field holds the density, from which the diagonal spacing is still to be derived.
void AllPasses(Grid& grid, std::int64_t density, const RunOutputs& outputs, const RunPlan& plan) {
    ThinSparkMap(grid, static_cast<std::int32_t>(density), outputs, plan);
}

struct ThinCase {
    const char* name;
    Pass pass;
    std::int64_t spacing;
    int width, height;
    Points points;
    Points kept;
};

const Points kRowOfTen = Run(10, 0, 0, 1, 0);
const Points kRowOfEight = Run(8, 0, 0, 1, 0);
const Points kRowOfSeven = Run(7, 0, 0, 1, 0);
const Points kColumnOfTen = Run(10, 0, 0, 0, 1);
const Points kDiagonalOfEight = Run(8, 0, 0, 1, 1);
const Points kAntiDiagonalOfEight = Run(8, 5, 12, 1, -1);  // p0 has the smallest column
const Points kDiagonalOfTwenty = Run(20, 0, 0, 1, 1);
const Points kAntiDiagonalOfTwenty = Run(20, 5, 24, 1, -1);
const Points kIsolated = {{0, 0}, {2, 2}, {5, 0}, {9, 9}, {4, 6}, {7, 3}};
const Points kFullFourByTen = [] {
    Points points;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 10; ++row) points.push_back({column, row});
    return points;
}();

// With spacing 3 and a run of eight, point 0 removes 1 and 2, point 3 removes 4 and 5, and 6
// leaves 7 because nothing set follows it: a point goes only while its next neighbour along the
// run is set. In a run of ten, 6 removes 7 and 8, and 9 ends the run.
const ThinCase kThinCases[] = {
    {"RowsKeepEveryThird", ThinRows, 3, 20, 1, kRowOfTen, Pick(kRowOfTen, {0, 3, 6, 9})},
    {"RowsKeepTheEndOfTheRun", ThinRows, 3, 20, 1, kRowOfEight, Pick(kRowOfEight, {0, 3, 6, 7})},
    {"RowsDensityTwo", ThinRows, 2, 20, 1, kRowOfEight, Pick(kRowOfEight, {0, 2, 4, 6, 7})},
    {"RowsDensityTwoOddRun", ThinRows, 2, 20, 1, kRowOfSeven, Pick(kRowOfSeven, {0, 2, 4, 6})},
    {"RowsRunReachingTheRightBorder", ThinRows, 3, 10, 1, kRowOfTen, Pick(kRowOfTen, {0, 3, 6, 9})},
    {"ColumnsKeepEveryThird", ThinColumns, 3, 1, 20, kColumnOfTen,
     Pick(kColumnOfTen, {0, 3, 6, 9})},
    {"DiagonalSpacingThree", ThinDiagonals, 3, 20, 20, kDiagonalOfEight,
     Pick(kDiagonalOfEight, {0, 3, 6, 7})},
    {"AntiDiagonalSpacingThree", ThinAntiDiagonals, 3, 20, 20, kAntiDiagonalOfEight,
     Pick(kAntiDiagonalOfEight, {0, 2, 4, 6, 7})},
    {"DiagonalSpacingFour", ThinDiagonals, 4, 30, 30, kDiagonalOfTwenty,
     Pick(kDiagonalOfTwenty, {0, 4, 8, 12, 16, 19})},
    {"AntiDiagonalSpacingFour", ThinAntiDiagonals, 4, 30, 30, kAntiDiagonalOfTwenty,
     EvensAndLast(kAntiDiagonalOfTwenty)},
    {"DensityOneLeavesAll", AllPasses, 1, 4, 10, kFullFourByTen, kFullFourByTen},
    {"DensityZeroLeavesAll", AllPasses, 0, 4, 10, kFullFourByTen, kFullFourByTen},
    {"NegativeDensityLeavesAll", AllPasses, -3, 4, 10, kFullFourByTen, kFullFourByTen},
    {"IsolatedPointsStay", AllPasses, 3, 10, 10, kIsolated, kIsolated},
    {"DensityBeyondWidthSkipsRows", ThinRows, 4, 4, 10, kFullFourByTen, kFullFourByTen},
    {"DensityBelowHeightStillThinsColumns", ThinColumns, 4, 4, 10, kFullFourByTen,
     [] {
         // Row 0 removes 1 to 3 and row 4 removes 5 to 7. Row 8 is past the last anchor, 10 - 1 -
         // 4 = 5, so 8 and 9 both stay.
         Points kept;
         for (int column = 0; column < 4; ++column)
             for (int row : {0, 4, 8, 9}) kept.push_back({column, row});
         return kept;
     }()},
    // Rows then columns leave every third point of a 10 x 10 block in both directions, which
    // leaves the diagonal passes (spacing 2) nothing to remove.
    {"AllFourPassesOnABlock", AllPasses, 3, 12, 12,
     [] {
         Points block;
         for (int column = 0; column < 10; ++column)
             for (int row = 0; row < 10; ++row) block.push_back({column, row});
         return block;
     }(),
     [] {
         Points kept;
         for (int column : {0, 3, 6, 9})
             for (int row : {0, 3, 6, 9}) kept.push_back({column, row});
         return kept;
     }()},
    {"AllPassesThinADiagonalAtSpacingTwo", AllPasses, 3, 20, 20, kDiagonalOfEight,
     Pick(kDiagonalOfEight, {0, 2, 4, 6, 7})},
};

// googletest finds this by argument-dependent lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const ThinCase& c, std::ostream* os) { *os << c.name; }

class ThinningTest : public testing::TestWithParam<ThinCase> {};

// Checks the kept points, and that every removal painted its preview pixel green and paused
// once, while kept points were left alone.
TEST_P(ThinningTest, KeepsThesePoints) {
    const ThinCase& c = GetParam();
    Grid grid = GridOf(c.width, c.height, c.points);
    const PixelTable& pixelOf = grid.pixelOf;
    // One table maps both columns and rows to pixels, so its last entry bounds the canvas in both
    // directions.
    fake::Canvas canvas(pixelOf.back() + 1, pixelOf.back() + 1);
    fake::Pane pane;
    fake::Pump pump;
    c.pass(grid, c.spacing, RunOutputs{canvas, pane, pump}, RunPlan());

    EXPECT_EQ(SetPoints(grid.map), Sorted(c.kept));
    const Points kept = Sorted(c.kept);
    long long removed = 0;
    for (const auto& point : c.points) {
        const bool stays = std::binary_search(kept.begin(), kept.end(), point);
        removed += stays ? 0 : 1;
        EXPECT_EQ(canvas.at(pixelOf[point.first], pixelOf[point.second]), stays ? kWhite : kGreen)
            << point.first << "," << point.second;
    }
    EXPECT_EQ(pump.calls, removed);
}

INSTANTIATE_TEST_SUITE_P(Passes, ThinningTest, testing::ValuesIn(kThinCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The passes written plainly, point by point over the map, as the reference for the real ones.
// Each removal is reported to `removed`.
template <typename Remove>
void PlainPasses(TSparkMap& m, std::int64_t density, Remove removed) {
    // Spacings below 2 remove nothing; taken as 1, they keep the anchor loops inside the map.
    const std::int64_t w = m.width(), h = m.height(), d = std::max<std::int64_t>(density, 1);
    // DiagonalSpacing is called and not worked out again, so its result is taken as given here;
    // the case AllPassesThinADiagonalAtSpacingTwo pins it to 2 for density 3.
    const std::int64_t s =
        std::max<std::int64_t>(DiagonalSpacing(static_cast<std::int32_t>(density)), 1);
    // The point is cleared at once, so later steps see the gap: a removed point is no anchor any
    // more and no longer lets its neighbour go.
    auto remove = [&](std::int64_t a, std::int64_t b) {
        m.set(a, b, false);
        removed(a, b);
    };
    // The bound keeps the furthest point looked at, k + 1 = i + d, at or below w - 1. A map no
    // wider than d gets no anchor at all, so width 4 with density 4 comes through this pass whole.
    for (std::int64_t i = 0; i <= w - 1 - d; ++i)
        for (std::int64_t j = 0; j < h; ++j) {
            if (!m.at(i, j)) continue;
            for (std::int64_t k = i + 1; k <= i + d - 1; ++k)
                if (m.at(k, j) && m.at(k + 1, j)) remove(k, j);
        }
    for (std::int64_t i = 0; i < w; ++i)
        for (std::int64_t j = 0; j <= h - 1 - d; ++j) {
            if (!m.at(i, j)) continue;
            for (std::int64_t k = j + 1; k <= j + d - 1; ++k)
                if (m.at(i, k) && m.at(i, k + 1)) remove(i, k);
        }
    for (std::int64_t i = 0; i <= w - 1 - s; ++i)
        for (std::int64_t j = 0; j <= h - 1 - s; ++j) {
            if (!m.at(i, j)) continue;
            for (std::int64_t v = 1; v <= s - 1; ++v)
                if (m.at(i + v, j + v) && m.at(i + v + 1, j + v + 1)) remove(i + v, j + v);
        }
    // Starts at column s because the look ahead goes left, as far as i - v - 1 = i - s. Rising
    // columns mean the anchors move away from the points they thin, unlike in the three passes
    // above; a reversed loop would keep other points.
    for (std::int64_t i = s; i <= w - 1; ++i)
        for (std::int64_t j = 0; j <= h - 1 - s; ++j) {
            if (!m.at(i, j)) continue;
            for (std::int64_t v = 1; v <= s - 1; ++v)
                if (m.at(i - v, j + v) && m.at(i - v - 1, j + v + 1)) remove(i - v, j + v);
        }
}

// Random maps across word boundaries of 64 rows: the same points removed in the same order.
TEST(ThinSparkMap, RemovesWhatThePlainPassesRemoveInTheirOrder) {
    // A fixed seed and plain remainders give the same maps on every platform, as the standard
    // fixes what mt19937 returns but not what the distributions make of it.
    std::mt19937 random(7);
    // Heights 130, 200 and 129 go past one or more multiples of 64, 64 ends exactly on one, and 9
    // stays below the first. The 1 x 1 map has no neighbour to look at.
    const struct {
        int width, height;
        std::int64_t density;
        unsigned percentSet;
    } cases[] = {{70, 130, 3, 80}, {130, 70, 2, 60},  {65, 200, 5, 90}, {40, 64, 4, 95},
                 {33, 129, 6, 70}, {10, 300, 3, 100}, {200, 9, 7, 85},  {1, 1, 3, 100}};
    for (const auto& c : cases) {
        Grid grid = MakeGrid(c.width, c.height, kResolution);
        TSparkMap& map = grid.map;
        for (int row = 0; row < c.height; ++row)
            for (int column = 0; column < c.width; ++column)
                map.set(column, row, random() % 100 < c.percentSet);
        TSparkMap expected = map;
        Points expectedOrder;
        PlainPasses(expected, c.density, [&](std::int64_t a, std::int64_t b) {
            expectedOrder.push_back({a, b});
        });

        const PixelTable& pixelOf = grid.pixelOf;
        fake::CallLog log;
        fake::Canvas canvas(1, 1, &log);
        canvas.logPixels = true;
        fake::Pane pane;
        fake::Pump pump;
        ThinSparkMap(grid, static_cast<std::int32_t>(c.density), RunOutputs{canvas, pane, pump});
        fake::CallLog expectedLog;
        for (const auto& [a, b] : expectedOrder)
            expectedLog.push_back("pixel " + std::to_string(pixelOf[a]) + " " +
                                  std::to_string(pixelOf[b]) + " 008000");
        EXPECT_TRUE(map == expected) << c.width << "x" << c.height << " density " << c.density;
        EXPECT_EQ(log, expectedLog) << c.width << "x" << c.height << " density " << c.density;
    }
}

// Where no pause does anything (no window, no progress) thinning makes none, and removes the
// same points; with progress to show, every removal still pauses.
TEST(ThinSparkMap, PausesOnlyWhereAPauseDoesSomething) {
    struct Steps final : RunProgress {
        void progress(RunStage, std::int64_t, std::int64_t) override { ++calls; }
        long long calls = 0;
    };
    std::mt19937 random(11);
    Grid reference = MakeGrid(90, 70, kResolution);
    for (int row = 0; row < 70; ++row)
        for (int column = 0; column < 90; ++column) reference.map.set(column, row, random() % 5);
    Grid shown = reference;
    fake::Canvas canvas(1, 1);
    fake::Pane pane;
    fake::Pump windowPump;
    ThinSparkMap(shown, 3, RunOutputs{canvas, pane, windowPump});
    // Without a removal, the counts compared below would be zero in every run and show nothing.
    ASSERT_GT(windowPump.calls, 0);
    for (const bool withProgress : {false, true}) {
        Grid grid = reference;
        fake::Pump idlePump;
        RunPlan noWindow;
        noWindow.window = false;
        Steps steps;
        ThinSparkMap(grid, 3, RunOutputs{canvas, pane, idlePump, withProgress ? &steps : nullptr},
                     noWindow);
        EXPECT_TRUE(grid.map == shown.map) << withProgress;
        EXPECT_EQ(idlePump.calls, withProgress ? windowPump.calls : 0) << withProgress;
        EXPECT_EQ(steps.calls, withProgress ? windowPump.calls : 0) << withProgress;
    }
}

// Random maps, strips of one and two points among them, thinned on one thread and spread over
// several: the same map and the same green pixels (in some order) as the plain passes, while
// with one thread and a window the removals still come in the plain order. Progress with
// several threads comes from the calling thread only, and never goes back.
TEST(ThinSparkMap, SeveralJobsLeaveWhatOneLeaves) {
    struct Steps final : RunProgress {
        // A report from a worker would show up here as another thread id. An equal `done` is
        // allowed, a smaller one is not.
        void progress(RunStage stage, std::int64_t done, std::int64_t total) override {
            EXPECT_EQ(stage, RunStage::Thinning);
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_GE(done, last);
            EXPECT_LE(done, total);
            last = done;
        }
        std::thread::id caller = std::this_thread::get_id();
        std::int64_t last = 0;
    };
    std::mt19937 random(2026);
    // One time in six the side is 1 and one in six it is 2; otherwise it runs from 1 to `most`, so
    // thin strips come up often.
    const auto size = [&](int most) {
        const int pick = static_cast<int>(random() % 6);
        return pick == 0 ? 1 : pick == 1 ? 2 : 1 + static_cast<int>(random() % most);
    };
    // Values below 2 remove nothing, 2 and 3 stand twice to be drawn more often, and 400 is more
    // than the longest side of 300, so no row or column anchor fits.
    const std::int64_t densities[] = {-1, 0, 1, 2, 2, 3, 3, 4, 5, 7, 12, 40, 150, 400};
    Workers two(2), three(3), eight(8);
    for (int round = 0; round < 60; ++round) {
        const int width = size(300), height = size(300);
        const std::int64_t density = densities[random() % std::size(densities)];
        const unsigned percentSet = random() % 101;
        Grid grid = MakeGrid(width, height, kResolution);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                grid.map.set(column, row, random() % 100 < percentSet);
        const std::string name = std::to_string(width) + "x" + std::to_string(height) +
                                 " density " + std::to_string(density) + " at " +
                                 std::to_string(percentSet) + "%";

        TSparkMap plain = grid.map;
        fake::CallLog plainLog;
        PlainPasses(plain, density, [&](std::int64_t a, std::int64_t b) {
            plainLog.push_back("pixel " + std::to_string(grid.pixelOf[a]) + " " +
                               std::to_string(grid.pixelOf[b]) + " 008000");
        });
        // Without a window: drawn or not, with progress or not.
        const bool drawn = random() % 2 == 0, reported = random() % 2 == 0;
        // Thins a copy, so every call of a round starts from the same grid, and returns its map
        // while the green pixels go to `log`. With a window it always draws and reports; without
        // one, `drawn` and `reported` decide.
        const auto thinned = [&](Workers* workers, bool window, fake::CallLog& log) {
            Grid copy = grid;
            fake::Canvas canvas(1, 1, &log);
            canvas.logPixels = true;
            fake::Pane pane;
            fake::Pump pump;
            RunPlan plan;
            plan.window = window;
            plan.preview = plan.discs = window || drawn;
            plan.workers = workers;
            Steps steps;
            ThinSparkMap(copy, static_cast<std::int32_t>(density),
                         RunOutputs{canvas, pane, pump, window || reported ? &steps : nullptr},
                         plan);
            return copy.map;
        };
        fake::CallLog windowLog;
        // Eight workers are offered here, yet the log is compared unsorted: with a window the
        // removals must come in the plain order all the same.
        EXPECT_TRUE(thinned(&eight, true, windowLog) == plain) << name;
        EXPECT_EQ(windowLog, plainLog) << name;
        fake::CallLog expectedMarks = drawn ? plainLog : fake::CallLog{};
        // Several threads may draw in any order, so both sides are sorted. Sorting keeps repeats,
        // so a pixel painted twice would still be noticed.
        std::sort(expectedMarks.begin(), expectedMarks.end());
        // The cast gives the list one element type, as nullptr alone would not match the Workers
        // pointers. Null is the run without workers, named as one job in the message.
        for (Workers* workers : {static_cast<Workers*>(nullptr), &two, &three, &eight}) {
            const std::string run = name + (drawn ? ", drawn" : "") +
                                    (reported ? ", reported" : "") + ", " +
                                    std::to_string(workers ? workers->jobs() : 1) + " jobs";
            fake::CallLog marks;
            EXPECT_TRUE(thinned(workers, false, marks) == plain) << run;
            std::sort(marks.begin(), marks.end());
            EXPECT_EQ(marks, expectedMarks) << run;
        }
    }
}

}  // namespace
}  // namespace sparkburn

namespace sparkburn {
namespace {

// Counting a row word by word must agree with counting its flags one by one, for every width's
// tail.
TEST(TSparkMap, RowSparksCountsEverySetPoint) {
    std::mt19937 random(7);
    for (std::int32_t width = 0; width <= 40; ++width) {
        TSparkMap map(width, 3);
        // Row 2 is set all over, so its count must equal the width, while rows 0 and 1 are random.
        for (std::int32_t row = 0; row < 3; ++row)
            for (std::int32_t column = 0; column < width; ++column)
                map.set(column, row, row == 2 || random() % 3 == 0);
        for (std::int32_t row = 0; row < 3; ++row) {
            const std::uint8_t* points = map.rowPoints(row);
            // Counts bytes equal to 1, so it also relies on a set flag being stored as exactly 1.
            EXPECT_EQ(map.rowSparks(row), std::count(points, points + width, 1)) << width;
        }
    }
}

}  // namespace
}  // namespace sparkburn
