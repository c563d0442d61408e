#include "processingrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "errors.h"
#include "fakeports.h"
#include "jobparameters.h"
#include "machinetime.h"
#include "workers.h"

namespace sparkburn {
namespace {

using Lines = std::vector<std::string>;
const Lines kHeader = {"G21", "G90", "G92 X0 Y0 Z10", "G1 Z11"};

class LoggedProgress final : public RunProgress {
public:
    explicit LoggedProgress(fake::CallLog& log) : m_log(log) {}
    void progress(RunStage stage, std::int64_t done, std::int64_t total) override {
        m_log.push_back(std::string("progress ") + RunStageName(stage) + " " +
                        std::to_string(done) + " " + std::to_string(total));
    }

private:
    fake::CallLog& m_log;
};

// A picture with a size but no pixels, for sizes too large to hold.
class SizeOnlyPicture final : public SourcePicture {
public:
    SizeOnlyPicture(int width, int height) : m_width(width), m_height(height) {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    const std::uint64_t* blackRow(int) const override {
        throw std::logic_error("no pixel is read");
    }

private:
    int m_width, m_height;
};

// The window's run within `limit` bytes.
RunPlan LimitedTo(std::uint64_t limit) {
    RunPlan plan;
    plan.memoryLimit = limit;
    return plan;
}

// A run without a window, drawn, on `workers`, within `limit` bytes.
RunPlan WithoutWindow(Workers& workers, std::uint64_t limit) {
    RunPlan plan = LimitedTo(limit);
    plan.window = false;
    plan.workers = &workers;
    return plan;
}

// Everything one run touches, all logging into one list.
struct LoggedRun {
    LoggedRun(const char* resolution, const char* spot, const char* density)
        : fields(resolution, "300", spot, density, &log),
          tabs({"Исходное", "G-код"}, &log),
          canvas(80, 40, &log),
          pane(&log),
          pump(&log),
          progress(log) {
        canvas.logPixels = true;
        pump.logCalls = true;
    }
    RunPorts ports(const SourcePicture& source) {
        return {fields, tabs, source, {canvas, pane, pump, &progress}};
    }
    bool filled() const {
        return std::any_of(log.begin(), log.end(), [](auto& s) { return s.starts_with("fill"); });
    }

    fake::CallLog log;
    fake::Fields fields;
    fake::Tabs tabs;
    fake::Canvas canvas;
    fake::Pane pane;
    fake::Pump pump;
    LoggedProgress progress;
};

TEST(RunProcessing, TenStepsInOrder) {
    // 60 x 20 black pixels at 1 point per mm: a grid of 3 x 1 at pixels 0, 24 and 47. Spot 1
    // (radius 0) accepts all three; density 2 removes the middle one.
    LoggedRun board("1", "1", "2");
    const fake::Picture picture(60, 20, kBlack);
    // Exactly the bytes the run holds at most before its program (one byte less fails in
    // TheBudgetIsTheBoundary).
    const std::uint64_t limit = StageBytesFor({3, 1, 60, 2, false}, RunPlan()).beforeProgram();
    const RunSummary summary = RunProcessing(board.ports(picture), LimitedTo(limit));

    const fake::CallLog expected = {
        "get Resolution",
        "set Resolution 1",
        "get Burn",
        "set Burn 300",
        "get Spot",
        "set Spot 1",
        "get Density",
        "set Density 2",
        "select 1",
        "show selected",
        "clear",
        "line G21",
        "line G90",
        "line G92 X0 Y0 Z10",
        "line G1 Z11",
        "brush 008000",
        "fill 0 0 60 20",
        "brush 000000",
        "pixel 0 0 FF0000",
        "pixel 24 0 FF0000",
        "pixel 47 0 FF0000",
        "events",
        "progress Sampling 1 1",
        "pixel 24 0 008000",
        "events",
        "progress Thinning 0 12",
        "line G1 X0.00 Y1.00 F4800",
        "line G1 Z10.000 F100",
        "line G1 Z10.500 F100",
        "ellipse 0 0 0 0",
        "line G1 X2.00 Y1.00 F4800",
        "line G1 Z9.999 F100",
        "line G1 Z10.499 F100",
        "ellipse 47 0 47 0",
        "events",
        "progress Emission 1 1",
        "pixel 0 0 FF0000",
        "pixel 47 0 FF0000",
        "line ;Искр: 2",
    };
    EXPECT_EQ(board.log, expected);
    EXPECT_EQ(board.tabs.selected, 1);
    EXPECT_EQ(summary.gridWidth, 3);
    EXPECT_EQ(summary.gridHeight, 1);
    EXPECT_EQ(summary.sparks, 2);
    EXPECT_EQ(summary.parameters.Density, 2);
    // The fill covers the picture's size only; the rest of the larger raster stays as it was.
    EXPECT_EQ(board.canvas.at(59, 19), kGreen);
    EXPECT_EQ(board.canvas.at(60, 0), kWhite);
    EXPECT_EQ(board.canvas.at(0, 20), kWhite);
}

// The bytes the budget counts before the program are the boundary of the run's memory check:
// at the figure the run goes on, on all its jobs, and counts exactly it; one byte less and it
// goes on fewer jobs, or on one stops before sampling with only the header written. Each case
// makes another stage's buffers the largest.
TEST(RunProcessing, TheBudgetIsTheBoundary) {
    const struct {
        const char* name;
        int width;
        const char* density;
        bool clocked;
        int jobs;
    } cases[] = {
        {"the column texts", 60, "2", false, 1},  // 3 columns: 75 bytes of texts
        {"the column texts and X values", 60, "2", true, 1},
        {"sampling's rows", 6400, "3", false, 1},  // 100 words a row
        {"sampling's rows on three jobs", 6400, "3", true, 3},
        {"no thinning", 6400, "1", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fake::Picture picture(c.width, 20, kBlack);
        Workers workers(c.jobs);
        const auto columns = static_cast<std::int32_t>(GridWidth(c.width, 1));
        const auto rows = static_cast<std::int32_t>(GridHeight(20, 1));
        const GridRunSize size{columns, rows, c.width, std::stoi(c.density), c.clocked};
        const std::uint64_t limit = StageBytesFor(size, WithoutWindow(workers, 0)).beforeProgram();
        for (const std::uint64_t given : {limit, limit - 1}) {
            workers.useJobs(c.jobs);
            // Fakes of their own: on threads, the pane and the canvas are called from two
            // threads at once, which one shared log would not take.
            fake::Fields fields("1", "300", "1", c.density);
            fake::Tabs tabs({"Исходное", "G-код"});
            fake::Canvas canvas(c.width, 20);
            fake::Pane pane;
            fake::Pump pump;
            MachineTimeEstimator clock;
            const RunPorts ports{
                fields, tabs, picture, {canvas, pane, pump, nullptr, c.clocked ? &clock : nullptr}};
            const RunPlan plan = WithoutWindow(workers, given);
            if (given == limit) {
                EXPECT_EQ(RunProcessing(ports, plan).countedBytes, limit);
                EXPECT_EQ(workers.jobs(), c.jobs);
            } else if (c.jobs > 1) {
                EXPECT_LT(RunProcessing(ports, plan).countedBytes, limit);
                EXPECT_LT(workers.jobs(), c.jobs);
            } else {
                EXPECT_THROW(RunProcessing(ports, plan), OutOfMemoryError);
                EXPECT_EQ(pane.lines, kHeader);
                EXPECT_EQ(canvas.at(0, 0), kWhite);  // not yet prepared
            }
        }
    }
}

TEST(RunProcessing, NothingToBurn) {
    const struct {
        const char* name;
        int width, height;
    } cases[] = {{"NoPicture", 0, 0}, {"WhitePicture", 50, 30}};
    for (const auto& c : cases) {
        LoggedRun board("10", "600", "3");
        const fake::Picture picture(c.width, c.height);
        const RunSummary summary = RunProcessing(board.ports(picture));
        Lines expected = kHeader;
        expected.push_back(";Искр: 0");
        EXPECT_EQ(board.pane.lines, expected) << c.name;
        EXPECT_EQ(summary.sparks, 0) << c.name;
        for (int y = 0; y < board.canvas.height(); ++y)
            for (int x = 0; x < board.canvas.width(); ++x)
                ASSERT_EQ(board.canvas.at(x, y), x < c.width && y < c.height ? kGreen : kWhite)
                    << c.name << " at " << x << "," << y;
    }
}

// Pictures whose grid has columns but no rows, or rows but no columns: the header, the green
// fill of the picture and a count of 0, nothing else drawn or read.
TEST(RunProcessing, GridWithoutRowsOrColumns) {
    const struct {
        const char* name;
        int width, height;
        const char* resolution;
        std::int64_t gridWidth, gridHeight;
    } cases[] = {
        {"82x10_r1", 82, 10, "1", 3, 0},  {"169x1_r1", 169, 1, "1", 7, 0},
        {"169x1_r5", 169, 1, "5", 36, 0}, {"100x2_r1", 100, 2, "1", 4, 0},
        {"100x2_r5", 100, 2, "5", 21, 0}, {"10x82_r1", 10, 82, "1", 0, 3},
        {"1x300_r5", 1, 300, "5", 0, 64}, {"2x100_r3", 2, 100, "3", 0, 13},
    };
    for (const auto& c : cases) {
        LoggedRun board(c.resolution, "1", "3");
        const fake::Picture picture(c.width, c.height, kBlack);
        const RunSummary summary = RunProcessing(board.ports(picture));
        Lines expected = kHeader;
        expected.push_back(";Искр: 0");
        EXPECT_EQ(board.pane.lines, expected) << c.name;
        EXPECT_EQ(summary.gridWidth, c.gridWidth) << c.name;
        EXPECT_EQ(summary.gridHeight, c.gridHeight) << c.name;
        EXPECT_EQ(picture.rowReads, 0) << c.name;
        const auto drawing = [](const std::string& call) {
            return call.starts_with("pixel ") || call.starts_with("ellipse ");
        };
        EXPECT_EQ(std::count_if(board.log.begin(), board.log.end(), drawing), 0) << c.name;
        EXPECT_EQ(board.canvas.at(0, 0), kGreen) << c.name;
    }
}

// A run on a canvas that says it keeps nothing may leave out its drawing, and only that: the
// same lines, pauses and progress in the same order, and the same summary.
TEST(RunProcessing, ANullCanvasLosesOnlyTheDrawing) {
    std::mt19937 random(20261222);
    fake::Picture picture(80, 40, kBlack);
    for (Rgb& pixel : picture.pixels)
        if (random() % 17 == 0) pixel = kWhite;
    LoggedRun drawn("10", "100", "3");
    LoggedRun null("10", "100", "3");
    RunPlan undrawn;
    undrawn.preview = undrawn.discs = false;
    const RunSummary drawnSummary = RunProcessing(drawn.ports(picture));
    const RunSummary nullSummary = RunProcessing(null.ports(picture), undrawn);

    const auto isDrawing = [](const std::string& call) {
        return call.starts_with("pixel ") || call.starts_with("ellipse ");
    };
    const auto removal = [](const std::string& call) {
        return call.starts_with("pixel ") && call.ends_with(" 008000");
    };
    ASSERT_TRUE(std::any_of(drawn.log.begin(), drawn.log.end(), removal))
        << "the board must make thinning remove points";
    fake::CallLog expected = drawn.log;
    std::erase_if(expected, isDrawing);
    EXPECT_EQ(null.log, expected);
    EXPECT_EQ(nullSummary.sparks, drawnSummary.sparks);
    EXPECT_GT(nullSummary.sparks, 0);
}

enum class Source { BlackBoard, Icon, Wide, LongBoard };

struct FailureCase {
    const char* name;
    Source source;
    const char* resolution;
    const char* spot;
    std::uint64_t memoryLimit;
    std::string message;
    bool previewFilled;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RunFailureTest : public testing::TestWithParam<FailureCase> {};

// Each failure leaves the header in the pane and carries the operator's message; the map's
// checks come before the preview is prepared, a bad picture only shows at its first read.
TEST_P(RunFailureTest, StopsWithTheMessageAndKeepsTheHeader) {
    const FailureCase& c = GetParam();
    LoggedRun board(c.resolution, c.spot, "3");
    fake::Picture icon(50, 50, kBlack);
    icon.notBitmap = true;
    const fake::Picture board60(60, 20, kBlack);
    const SizeOnlyPicture wide(2147483000, 100);
    const fake::Picture board6400(6400, 20, kBlack);
    const SourcePicture* pictures[] = {&board60, &icon, &wide, &board6400};
    const SourcePicture& picture = *pictures[static_cast<int>(c.source)];
    std::optional<std::string> caught;
    try {
        RunProcessing(board.ports(picture), LimitedTo(c.memoryLimit));
    } catch (const std::runtime_error& error) {
        caught = error.what();
    }
    EXPECT_EQ(caught, c.message);
    EXPECT_EQ(board.pane.lines, kHeader);
    EXPECT_EQ(board.filled(), c.previewFilled);
    EXPECT_EQ(board.canvas.at(0, 0), c.previewFilled ? kGreen : kWhite);
}

const FailureCase kFailureCases[] = {
    {"MapLargerThanMemory", Source::BlackBoard, "1", "1", 2, "Out of memory", false},
    // 271 x 1 points (1355 bytes with the pixel table), then 100 words of fitting bits and their
    // 6400 flags: 8555 bytes.
    {"SamplingBuffersLargerThanMemory", Source::LongBoard, "1", "1", 8554, "Out of memory", false},
    {"ResolutionTooLarge", Source::BlackBoard, "2000000000", "600", UINT64_MAX,
     "Resolution 2000000000 is too large for this picture", false},
    {"SpotTooLarge", Source::Wide, "1", "2147483647", UINT64_MAX,
     "Spot 2147483647 is too large for this picture", false},
    {"NotABitmap", Source::Icon, "10", "600", UINT64_MAX,
     "Can only modify an image if it contains a bitmap", true},
};

INSTANTIATE_TEST_SUITE_P(Failures, RunFailureTest, testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every job samples into buffers of its own, and all of them must fit: where those of all the
// jobs do not and fewer jobs' do, the run goes on fewer jobs, or, on workers told to run exactly
// so many, stops and says how many fit; where not even one job's fit, it is out of memory.
TEST(RunProcessing, SamplingBuffersOfEveryJobCount) {
    const fake::Picture picture(6400, 20, kBlack);
    {
        LoggedRun board("1", "1", "3");
        Workers one(1);
        const RunPorts ports = board.ports(picture);
        EXPECT_NO_THROW(RunProcessing(ports, WithoutWindow(one, 8555)));
        EXPECT_THROW(RunProcessing(ports, WithoutWindow(one, 8554)), OutOfMemoryError);
    }
    LoggedRun board("1", "1", "3");
    Workers any(8);
    const RunPorts ports = board.ports(picture);
    EXPECT_NO_THROW(RunProcessing(ports, WithoutWindow(any, 8555)));
    const int fitting = any.jobs();
    EXPECT_GE(fitting, 1);
    EXPECT_LT(fitting, 8);
    EXPECT_EQ(any.started(), 8);

    LoggedRun exact("1", "1", "3");
    Workers eight(8, /*exactly=*/true);
    try {
        RunProcessing(exact.ports(picture), WithoutWindow(eight, 8555));
        ADD_FAILURE() << "no failure";
    } catch (const JobsOutOfMemoryError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Out of memory for 8 jobs: at most " + std::to_string(fitting) + " fit");
    }
    EXPECT_EQ(eight.jobs(), 8);
}

TEST(RunProcessing, TooLargeMapsThrowTheOutOfMemoryType) {
    LoggedRun board("1", "1", "3");
    const fake::Picture picture(60, 20, kBlack);
    EXPECT_THROW(RunProcessing(board.ports(picture), LimitedTo(0)), OutOfMemoryError);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer aborts on an allocation of impossible size";
#endif
    // Without a limit, a 2 116 000 000 x 2 116 000 000 map fails to allocate.
    LoggedRun fine("500000000", "600", "3");
    const SizeOnlyPicture small(100, 100);
    EXPECT_THROW(RunProcessing(fine.ports(small)), OutOfMemoryError);
    EXPECT_EQ(fine.pane.lines, kHeader);
}

// A pane that cannot take another line once it holds the header.
class FullPane final : public OutputPane {
public:
    void clear() override { lines.clear(); }
    void appendLine(std::string_view line) override {
        if (lines.size() == kHeader.size()) throw std::bad_alloc();
        lines.emplace_back(line);
    }
    Lines lines;
};

// Once the sparks are known the program must fit too, or the run stops before it emits any.
TEST(RunProcessing, TheProgramIsCheckedBeforeEmission) {
    // Two sparks, seven lines to come: 7000 bytes in the pane, and 2 x 500 bytes for a canvas
    // that keeps its discs; with the map and its pixel table (15 bytes) and the column texts of
    // emission (75) that is 7090 or 8090 bytes.
    const fake::Picture picture(60, 20, kBlack);
    const struct {
        const char* name;
        std::uint64_t bytesPerDisc;
        std::uint64_t limit;
        bool fits;
    } cases[] = {{"fits", 0, 7090, true},
                 {"one byte short", 0, 7089, false},
                 {"fits with the discs", 500, 8090, true},
                 {"the discs one byte short", 500, 8089, false}};
    for (const auto& c : cases) {
        LoggedRun board("1", "1", "2");
        RunPlan plan = LimitedTo(c.limit);
        plan.programBytes = [](std::uint64_t lines, std::uint64_t, std::uint64_t) {
            return 1000 * lines;  // a pane that takes 1000 bytes a line
        };
        plan.discBytes = c.bytesPerDisc;
        const RunPorts ports = board.ports(picture);
        if (c.fits) {
            EXPECT_EQ(RunProcessing(ports, plan).sparks, 2) << c.name;
            continue;
        }
        EXPECT_THROW(RunProcessing(ports, plan), OutOfMemoryError) << c.name;
        EXPECT_EQ(board.pane.lines, kHeader) << c.name;
        EXPECT_TRUE(board.canvas.ellipses.empty()) << c.name;
    }
}

TEST(RunProcessing, AnyAllocationFailureIsOutOfMemory) {
    LoggedRun board("1", "1", "3");
    FullPane pane;
    const fake::Picture picture(60, 20, kBlack);
    const RunPorts ports{board.fields, board.tabs, picture, {board.canvas, pane, board.pump}};
    EXPECT_THROW(RunProcessing(ports), OutOfMemoryError);
    EXPECT_EQ(pane.lines, kHeader);
}

}  // namespace
}  // namespace sparkburn
