#include "emission.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fakeports.h"
#include "jobparameters.h"
#include "nullports.h"
#include "plainmachinetime.h"
#include "workers.h"

namespace sparkburn {
namespace {

using Lines = std::vector<std::string>;
using Points = std::vector<std::pair<int, int>>;  // (column, row)

const Lines kHeader = {"G21", "G90", "G92 X0 Y0 Z10", "G1 Z11"};

struct Program {
    Lines lines;
    std::vector<fake::Canvas::Box> discs;
    std::int64_t count = -1;
    long long pauses = 0;
    fake::Canvas canvas{40, 40};
};

// Header, emission and closing over a map of the given size and sparks.
Program Write(int width, int height, const Points& sparks, TJobParameters parameters,
              std::int32_t radius) {
    Grid grid = MakeGrid(width, height, parameters.Resolution);
    for (const auto& [column, row] : sparks) grid.map.set(column, row, true);
    Program program;
    fake::Pane pane;
    fake::Pump pump;
    const RunOutputs outputs{program.canvas, pane, pump};
    WriteHeader(pane);
    EmitSparks(grid, parameters.Resolution, parameters.Burn, radius, outputs);
    program.count = MarkSparks(grid, outputs);
    program.lines = pane.lines;
    program.discs = program.canvas.ellipses;
    program.pauses = pump.calls;
    return program;
}

Lines WithHeader(const Lines& body) {
    Lines lines = kHeader;
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

TEST(Emission, TwoSparksOnTheTopRow) {
    const Program program = Write(5, 5, {{3, 0}, {4, 0}}, {10, 300, 600, 3}, 7);
    EXPECT_EQ(program.lines, WithHeader({
                                 "G1 X0.30 Y0.50 F4800",
                                 "G1 Z10.000 F100",  // 9.9997
                                 "G1 Z10.500 F100",
                                 "G1 X0.40 Y0.50 F4800",
                                 "G1 Z9.999 F100",
                                 "G1 Z10.499 F100",
                                 ";Искр: 2",
                             }));
    // PixelOf(3) = 7 and PixelOf(4) = 9 at resolution 10; the radius is 7.
    const std::vector<fake::Canvas::Box> discs = {{0, -7, 14, 7}, {2, -7, 16, 7}};
    EXPECT_EQ(program.discs, discs);
    EXPECT_EQ(program.canvas.at(7, 0), kRed);
    EXPECT_EQ(program.canvas.at(9, 0), kRed);
    EXPECT_EQ(program.count, 2);
    EXPECT_EQ(program.pauses, 5);
}

// The level is stored as a double after every spark, its step and the difference formed in
// extended precision; each lift is formed in extended precision and not kept.
TEST(PlungeWriter, KeepsTheLevelAsADouble) {
    PlungeWriter plunges(300);
    EXPECT_EQ(plunges.level(), kHeaderZLevel);
    fake::Pane pane;
    plunges.write(pane);
    plunges.write(pane);
    EXPECT_EQ(pane.lines,
              (Lines{"G1 Z10.000 F100", "G1 Z10.500 F100", "G1 Z9.999 F100", "G1 Z10.499 F100"}));
    EXPECT_EQ(plunges.level(),
              static_cast<double>(static_cast<long double>(static_cast<double>(10.0L - 0.0003L)) -
                                  0.0003L));
}

TEST(Emission, RowsTopToBottomEachLeftToRight) {
    // Column 0 gives X0.00 and the bottom row Y = 1 / Resolution; there is no back-and-forth.
    const Program program = Write(12, 6, {{11, 5}, {0, 5}, {2, 1}, {0, 0}}, {10, 0, 600, 3}, 0);
    EXPECT_EQ(program.lines, WithHeader({
                                 "G1 X0.00 Y0.60 F4800",
                                 "G1 Z10.000 F100",
                                 "G1 Z10.500 F100",
                                 "G1 X0.20 Y0.50 F4800",
                                 "G1 Z10.000 F100",
                                 "G1 Z10.500 F100",
                                 "G1 X0.00 Y0.10 F4800",
                                 "G1 Z10.000 F100",
                                 "G1 Z10.500 F100",
                                 "G1 X1.10 Y0.10 F4800",
                                 "G1 Z10.000 F100",
                                 "G1 Z10.500 F100",
                                 ";Искр: 4",
                             }));
    const std::vector<fake::Canvas::Box> discs = {
        {0, 0, 0, 0}, {5, 2, 5, 2}, {0, 12, 0, 12}, {26, 12, 26, 12}};
    EXPECT_EQ(program.discs, discs);
}

TEST(Emission, ZLevelFollowsBurn) {
    struct {
        const char* name;
        std::int32_t burn;
        Lines zLines;  // plunge and lift of three sparks
    } const cases[] = {
        {"NoBurnStaysAtTen",
         0,
         {"G1 Z10.000 F100", "G1 Z10.500 F100", "G1 Z10.000 F100", "G1 Z10.500 F100",
          "G1 Z10.000 F100", "G1 Z10.500 F100"}},
        {"NegativeBurnRises",
         -300,
         {"G1 Z10.000 F100", "G1 Z10.500 F100", "G1 Z10.001 F100", "G1 Z10.501 F100",
          "G1 Z10.001 F100", "G1 Z10.501 F100"}},
        {"MillimetrePerSpark",
         1000000,
         {"G1 Z9.000 F100", "G1 Z9.500 F100", "G1 Z8.000 F100", "G1 Z8.500 F100", "G1 Z7.000 F100",
          "G1 Z7.500 F100"}},
    };
    for (const auto& c : cases) {
        const Program program = Write(3, 1, {{0, 0}, {1, 0}, {2, 0}}, {10, c.burn, 600, 3}, 7);
        Lines zLines;
        for (const std::string& line : program.lines)
            if (line.starts_with("G1 Z") && line.ends_with(" F100")) zLines.push_back(line);
        EXPECT_EQ(zLines, c.zLines) << c.name;
    }
}

TEST(Emission, EmptyMapGivesHeaderAndZeroCount) {
    const struct {
        const char* name;
        int width, height;
    } cases[] = {{"AllFalse", 7, 4}, {"NoGrid", 0, 0}};
    for (const auto& c : cases) {
        const Program program = Write(c.width, c.height, {}, {10, 300, 600, 3}, 7);
        EXPECT_EQ(program.lines, WithHeader({";Искр: 0"})) << c.name;
        EXPECT_TRUE(program.discs.empty()) << c.name;
        EXPECT_EQ(program.pauses, c.height) << c.name;
    }
}

TEST(Emission, LongRowsFindEverySpark) {
    // Sparks on both sides of eight-point boundaries, and at the very end of a long row.
    const Points sparks = {{0, 0}, {7, 0}, {8, 0}, {15, 0}, {16, 0}, {38, 0}, {39, 0}, {23, 1}};
    const Program program = Write(40, 2, sparks, {100, 0, 600, 3}, 0);
    Lines moves;
    for (const std::string& line : program.lines)
        if (line.ends_with("F4800")) moves.push_back(line);
    const Lines expected = {
        "G1 X0.00 Y0.02 F4800", "G1 X0.07 Y0.02 F4800", "G1 X0.08 Y0.02 F4800",
        "G1 X0.15 Y0.02 F4800", "G1 X0.16 Y0.02 F4800", "G1 X0.38 Y0.02 F4800",
        "G1 X0.39 Y0.02 F4800", "G1 X0.23 Y0.01 F4800",
    };
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(program.count, 8);
}

struct ClockCase {
    const char* name;
    std::function<void(MachineTimeEstimator&)> moves;
    double seconds;
    std::int64_t withoutFeed;
};

TEST(MachineTimeEstimator, FeedsAndDistances) {
    const ClockCase cases[] = {
        {"move_before_any_feed_uncounted", [](MachineTimeEstimator& c) { ClockHeader(c); }, 0, 1},
        {"feed_counts_for_its_move",
         [](MachineTimeEstimator& c) {
             ClockHeader(c);
             c.setFeed(4800);
             c.moveTo(3, 4, 11);
         },
         5.0L / 4800 * 60, 1},
        {"last_feed_kept",
         [](MachineTimeEstimator& c) {
             c.setFeed(100);
             c.moveTo(3, 4, 0);
             c.moveZTo(1);
             c.moveTo(0, 0, 1);
         },
         11.0L * 60 / 100, 0},
        {"g92_moves_nothing",
         [](MachineTimeEstimator& c) {
             c.setFeed(60);
             c.moveTo(1, 0, 0);
             c.setPosition(0, 0, 0);
             c.moveTo(1, 0, 0);
         },
         2, 0},
        {"no_distance_no_time", [](MachineTimeEstimator& c) { c.moveTo(0, 0, 0); }, 0, 0},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        MachineTimeEstimator clock;
        c.moves(clock);
        EXPECT_NEAR(clock.estimate().seconds, c.seconds, 1e-9);
        EXPECT_EQ(clock.estimate().movesWithoutFeed, c.withoutFeed);
    }
}

// Each word's number read back as a machine reads it, the scientific form and long fixed forms
// included.
TEST(MachineTimeEstimator, WordValueIsTheNearestDouble) {
    for (const char* text : {"0.00", "-12.345", "9.999", "10000.00", "0.1", "1.2346E05",
                             "1.2346E005", "1.235E4", "-1E22", "123456789012345678", "0.000"}) {
        double expected = 0;
        std::from_chars(text, text + std::strlen(text), expected);
        EXPECT_EQ(WordValue(text, std::strlen(text)), expected) << text;
    }
}

// The clock a run feeds gives, to the last bit, the figure of the program it wrote read the
// plain way: random maps with levels and coordinates that reach the scientific form.
TEST(MachineTimeEstimator, AgreesWithTheProgramItClocked) {
    std::mt19937 random(20261222);
    const std::int32_t burns[] = {300, 0, -300, 1000000, -2000000000, 2000000000, 7};
    const std::int32_t resolutions[] = {1, 10, 20, 3, 7};
    for (int round = 0; round < 40; ++round) {
        const int width = 1 + static_cast<int>(random() % 60);
        const int height = 1 + static_cast<int>(random() % 40);
        const std::int32_t resolution = resolutions[random() % std::size(resolutions)];
        const std::int32_t burn = burns[random() % std::size(burns)];
        Grid grid = MakeGrid(width, height, resolution);
        for (int j = 0; j < height; ++j)
            for (int k = 0; k < width; ++k) grid.map.set(k, j, random() % 3 == 0);
        fake::Pane pane;
        fake::Pump pump;
        NullCanvas canvas;
        MachineTimeEstimator clock;
        const RunOutputs outputs{canvas, pane, pump, nullptr, &clock};
        RunPlan plan;  // the window's run, with nothing drawn
        plan.preview = plan.discs = false;
        WriteHeader(pane);
        ClockHeader(clock);
        EmitSparks(grid, resolution, burn, 3, outputs, plan);
        MarkSparks(grid, outputs, plan);
        std::string program;
        for (const std::string& line : pane.lines) program += line + "\r\n";
        SCOPED_TRACE(round);
        const MachineTimeEstimate expected = test::PlainMachineTime(program);
        EXPECT_EQ(clock.estimate().seconds, expected.seconds);
        EXPECT_EQ(clock.estimate().movesWithoutFeed, expected.movesWithoutFeed);
    }
}

}  // namespace
}  // namespace sparkburn

namespace sparkburn {
namespace {

// A pane that keeps the blocks it is given, as the command line's does, joined into one text.
class BlockPane final : public OutputPane {
public:
    void clear() override { text.clear(); }
    void appendLine(std::string_view line) override {
        text += line;
        text += "\r\n";
    }
    std::string_view lineEnd() const override { return "\r\n"; }
    void appendLines(LineBlock block) override {
        ++blocks;
        text.append(block.text.get(), block.size);
    }

    std::string text;
    int blocks = 0;
};

// What a run's plan says a pane does with a block: a BlockPane keeps it, others copy its lines.
PaneBlocks BlocksOf(const OutputPane&) { return PaneBlocks::Copied; }
PaneBlocks BlocksOf(const BlockPane&) { return PaneBlocks::Kept; }

struct Emitted {
    std::string text;
    std::uint64_t seconds = 0;  // the estimate's bits
    std::int64_t withoutFeed = 0;
    std::vector<fake::Canvas::Box> discs;
    MoveSpan span;
};

bool SameSpan(const MoveSpan& a, const MoveSpan& b) {
    const auto same = [](double p, double q) { return p == q || (std::isnan(p) && std::isnan(q)); };
    return same(a.zBeforeLast, b.zBeforeLast) && same(a.zLast, b.zLast);
}

// Header, sparks and closing through `pane`, on `jobs` threads, with a clock and a canvas.
template <class Pane>
Emitted EmitWith(const Grid& grid, std::int32_t resolution, std::int32_t burn, Pane& pane, int jobs,
                 const ProgramDialect& dialect = ProgramDialect()) {
    Workers workers(jobs);
    fake::Canvas canvas(8, 8);
    NoEvents events;
    MachineTimeEstimator clock;
    const RunOutputs outputs{canvas, pane, events, nullptr, &clock, &dialect};
    RunPlan plan;  // drawn, with no window
    plan.window = false;
    plan.paneBlocks = BlocksOf(pane);
    plan.workers = &workers;
    WriteHeader(pane, dialect);
    ClockHeader(clock, dialect);
    EmitSparks(grid, resolution, burn, 2, outputs, plan);
    MarkSparks(grid, outputs, plan);
    Emitted emitted;
    emitted.seconds = std::bit_cast<std::uint64_t>(clock.estimate().seconds);
    emitted.withoutFeed = clock.estimate().movesWithoutFeed;
    emitted.discs = canvas.ellipses;
    emitted.span = clock.span();
    return emitted;
}

std::string Joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Bands on several threads, or blocks on one, give the program, the estimate and the discs of
// the line-by-line run, to the byte and the bit: random maps from point strips to strips long
// enough for scientific X and Y words, levels that rise into the scientific form, resolutions
// that round every coordinate to zero; every other round in the full number form of the
// controllers, which never turns scientific.
TEST(Emission, BandsOnAnyJobsWriteTheLineByLineProgram) {
    std::mt19937 random(20261223);
    // Levels that step onto the edges of a word's rounding (500, -4999), cross zero (250000,
    // 333333) or turn scientific (the largest).
    const std::int32_t burns[] = {300, 0,  -300, 1000000, -2000000000, 2000000000,
                                  7,   -1, 500,  -4999,   250000,      333333};
    const std::int32_t resolutions[] = {1, 3, 7, 10, 20, 100000, 2147483647};
    struct Shape {
        int width, height;
    };
    const Shape shapes[] = {{1, 1}, {1, 2}, {2, 1},      {2, 2},
                            {0, 3}, {3, 0}, {100004, 1}, {2, 100003}};
    for (int round = 0; round < 60; ++round) {
        const Shape shape =
            round < static_cast<int>(std::size(shapes))
                ? shapes[round]
                : Shape{1 + static_cast<int>(random() % 70), 1 + static_cast<int>(random() % 50)};
        // The long strips at resolution 1 reach 100000 mm, where the words turn scientific.
        const std::int32_t resolution =
            shape.width * shape.height > 10000 ? 1 : resolutions[random() % std::size(resolutions)];
        const std::int32_t burn = burns[random() % std::size(burns)];
        const bool strip = shape.width * shape.height > 10000;
        const unsigned sparse = strip ? 3000 : 1 + random() % 4;
        Grid grid = MakeGrid(shape.width, shape.height, resolution);
        for (int j = 0; j < shape.height; ++j)
            for (int k = 0; k < shape.width; ++k) {
                // Half set where a long strip's words pass 99999.5 mm: its last columns, or
                // its top rows.
                const bool far =
                    strip && (shape.width > shape.height ? k + 6 >= shape.width : j < 6);
                grid.map.set(k, j, random() % (far ? 2 : sparse) == 0);
            }
        const ProgramDialect dialect(round % 2 == 0 ? Controller::Window : Controller::LinuxCnc);
        SCOPED_TRACE(::testing::Message() << "round " << round << ": " << shape.width << " x "
                                          << shape.height << ", resolution " << resolution
                                          << ", burn " << burn << ", " << dialect.name());
        fake::Pane lineByLine;
        const Emitted expected = EmitWith(grid, resolution, burn, lineByLine, 1, dialect);
        const std::string program = Joined(lineByLine.lines);
        if (dialect.controller() != Controller::Window) {
            EXPECT_EQ(program.find('E'), std::string::npos);
        }
        for (const int jobs : {1, 2, 3, 8}) {
            SCOPED_TRACE(jobs);
            BlockPane blocks;
            const Emitted emitted = EmitWith(grid, resolution, burn, blocks, jobs, dialect);
            EXPECT_EQ(blocks.text, program);
            EXPECT_EQ(emitted.seconds, expected.seconds);
            EXPECT_EQ(emitted.withoutFeed, expected.withoutFeed);
            EXPECT_EQ(emitted.discs, expected.discs);
            EXPECT_TRUE(SameSpan(emitted.span, expected.span));
            if (jobs == 1) continue;
            fake::Pane lines;  // takes the bands' lines one by one
            const Emitted split = EmitWith(grid, resolution, burn, lines, jobs, dialect);
            EXPECT_EQ(lines.lines, lineByLine.lines);
            EXPECT_EQ(split.seconds, expected.seconds);
            EXPECT_EQ(split.discs, expected.discs);
        }
    }
}

// A pane that passes its blocks on, as the command line's does when it streams, and fails at
// its block `failAt` as a full pipe or a failed allocation would.
class PassingPane final : public OutputPane {
public:
    explicit PassingPane(int failAt) : m_failAt(failAt) {}
    void clear() override { text.clear(); }
    void appendLine(std::string_view line) override {
        text += line;
        text += "\r\n";
    }
    std::string_view lineEnd() const override { return "\r\n"; }
    void appendLines(LineBlock block) override {
        if (blocks++ == m_failAt) throw std::runtime_error("pane failed");
        text.append(block.text.get(), block.size);
    }
    std::string text;
    int blocks = 0;

private:
    int m_failAt;
};

// A canvas that fails at its disc `failAt`.
class FailingCanvas final : public PreviewCanvas {
public:
    explicit FailingCanvas(int failAt) : m_failAt(failAt) {}
    void setBrush(Rgb) override {}
    void fillRect(int, int, int, int) override {}
    void setPixel(int, int, Rgb) override {}
    void ellipse(int, int, int, int) override {
        if (m_discs++ == m_failAt) throw std::runtime_error("canvas failed");
    }

private:
    int m_failAt;
    int m_discs = 0;
};

// A task that fails, while others wait for the band it would have given on or for the window
// to move, ends the emission with its own failure on every job count: no thread is left
// waiting. What was given on before is the program's start.
TEST(Emission, AFailedTaskEndsEveryWaitAndItsFailureLeaves) {
    Grid grid = MakeGrid(300, 300, 10);
    for (int j = 0; j < 300; ++j)
        for (int k = 0; k < 300; ++k) grid.map.set(k, j, (j * 7 + k) % 3 == 0);
    struct Case {
        const char* name;
        int paneFailsAt;    // -1: never
        int canvasFailsAt;  // -1: never
        const char* message;
    };
    const Case cases[] = {
        {"first block", 0, -1, "pane failed"},        {"second block", 1, -1, "pane failed"},
        {"a later block", 6, -1, "pane failed"},      {"first disc", -1, 0, "canvas failed"},
        {"a later disc", -1, 20000, "canvas failed"},
    };
    fake::Pane lineByLine;
    EmitWith(grid, 10, 300, lineByLine, 1);
    const std::string program = Joined(lineByLine.lines);
    for (const Case& c : cases) {
        for (const int jobs : {2, 3, 8}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << jobs << " jobs");
            Workers workers(jobs);
            PassingPane pane(c.paneFailsAt);
            FailingCanvas canvas(c.canvasFailsAt);
            NoEvents events;
            MachineTimeEstimator clock;
            const RunOutputs outputs{canvas, pane, events, nullptr, &clock};
            RunPlan plan;  // drawn, with no window, the blocks passed on
            plan.window = false;
            plan.paneBlocks = PaneBlocks::PassedOn;
            plan.workers = &workers;
            WriteHeader(pane);
            try {
                EmitSparks(grid, 10, 300, 2, outputs, plan);
                ADD_FAILURE() << "no failure";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
            EXPECT_EQ(program.compare(0, pane.text.size(), pane.text), 0);
            EXPECT_LT(pane.text.size(), program.size());
        }
    }
}

}  // namespace
}  // namespace sparkburn
