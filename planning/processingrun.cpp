#include "processingrun.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include "emission.h"
#include "errors.h"
#include "formatfixed.h"
#include "grid.h"
#include "sampling.h"
#include "sparkmap.h"
#include "thinning.h"
#include "workers.h"

namespace sparkburn {

namespace {

constexpr std::int64_t kInt32Max = INT32_MAX;

// The tab that shows the preview; its change handler switches the views.
void SelectPreviewTab(TabSelection& tabs) {
    tabs.setSelectedIndex(tabs.indexOfTab("G-код"));
    tabs.showSelectedTab();
}

struct GridSize {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
};

// The grid of the picture at this resolution. Every grid size and every pixel coordinate the
// stages form (a centre, a probe, a disc's box edge up to centre + radius) must fit 32 bits;
// checked here, before anything is allocated.
GridSize GridFor(const SourcePicture& source, const TJobParameters& parameters,
                 std::int64_t radius) {
    const std::int64_t columns = GridWidth(source.width(), parameters.Resolution);
    const std::int64_t rows = GridHeight(source.height(), parameters.Resolution);
    if (columns > kInt32Max || rows > kInt32Max)
        throw GridTooLargeError("Resolution " + std::to_string(parameters.Resolution) +
                                " is too large for this picture");
    if (columns > 0 && rows > 0) {
        // PixelOf grows with the index, so the last index gives the largest coordinate.
        const std::int64_t farthest = PixelOf(std::max(columns, rows) - 1, parameters.Resolution);
        if (farthest > kInt32Max)
            throw GridTooLargeError("Resolution " + std::to_string(parameters.Resolution) +
                                    " is too large for this picture");
        if (farthest + radius > kInt32Max)
            throw GridTooLargeError("Spot " + std::to_string(parameters.Spot) +
                                    " is too large for this picture");
    }
    return {static_cast<std::int32_t>(columns), static_cast<std::int32_t>(rows)};
}

// Leaves the workers on the most jobs, up to those they run on now, at which what `bytes` says
// the run will hold fits the limit, and returns that: fewer where the workers may run fewer,
// otherwise the run stops and says how many would fit; "Out of memory" where not even one fits.
std::uint64_t FitJobs(Workers* workers, std::uint64_t memoryLimit,
                      const std::function<std::uint64_t()>& bytes) {
    if (const std::uint64_t all = bytes(); all <= memoryLimit) return all;
    if (!workers || workers->jobs() <= 1) throw OutOfMemoryError();
    const int asked = workers->jobs();
    int jobs = asked - 1;
    std::uint64_t fewer = 0;
    for (; jobs >= 1; --jobs) {
        workers->useJobs(jobs);
        if ((fewer = bytes()) <= memoryLimit) break;
    }
    if (jobs >= 1 && workers->mayRunFewer()) return fewer;
    workers->useJobs(asked);
    if (jobs < 1) throw OutOfMemoryError();
    throw JobsOutOfMemoryError(asked, jobs);
}

// The map, for sampling to fill, and the pixel coordinate of every grid index. What the run will
// hold until emission is checked against what it may have before any of it is allocated (on
// fewer jobs where that fits and all do not), so a too fine resolution stops with "Out of
// memory" before sampling instead of exhausting the machine.
Grid MakeRunGrid(const GridRunSize& size, std::int32_t resolution, const RunPlan& plan,
                 RunSummary& summary) {
    summary.countedBytes = FitJobs(plan.parallel(), plan.memoryLimit,
                                   [&] { return StageBytesFor(size, plan).beforeProgram(); });
    return MakeGrid(size.columns, size.rows, resolution, NewPoints::Unset);
}

// Once thinning has left the sparks, the program's size is known: what the pane needs to hold
// it and the canvas to keep the discs, with the grid and emission's buffers, must fit too (on
// fewer jobs, as above), or the run stops before emitting.
void CheckProgramMemory(const TSparkMap& map, const GridRunSize& size, const RunOutputs& outputs,
                        const RunPlan& plan, bool written, RunSummary& summary) {
    const TJobParameters& parameters = summary.parameters;
    if (!plan.programBytes && plan.discBytes == 0 && !written)
        return;  // nothing whose cost is checked
    const std::vector<std::int64_t> rows = RowSparks(map, plan.parallel());
    const std::uint64_t counted = FitJobs(plan.parallel(), plan.memoryLimit, [&] {
        const StageBytes bytes = StageBytesFor(size, plan);
        const ProgramSize program = ProgramSizeFor(rows, map.width(), parameters.Resolution,
                                                   parameters.Burn, outputs, plan);
        const auto sparks = static_cast<std::uint64_t>(program.sparks);
        const std::uint64_t pane =
            plan.programBytes ? plan.programBytes(program.lines, program.characters, program.blocks)
                              : 0;
        const std::uint64_t kept =
            pane + plan.discBytes * sparks + (written ? sizeof(WrittenSpark) * sparks : 0);
        return bytes.grid + bytes.emission + program.workBytes + kept;
    });
    summary.countedBytes = std::max(summary.countedBytes, counted);
}

// The hundredths a word with two decimals writes for `value` in FormatFixed's `precision`.
std::int32_t WordHundredthsOf(long double value, int precision) {
    char text[kFormatFixedMax];
    const auto hundredths = WordHundredths({text, FormatFixed(text, value, precision, 2)});
    assert(hundredths);  // a picture of 2^28 pixels is 11.4 km across: within 32 bits
    return hundredths.value_or(0);
}

// Every spark's X and Y words, in the program's order, as hundredths.
void WrittenSparks(const Grid& grid, std::int32_t resolution, int precision,
                   std::vector<WrittenSpark>& written) {
    const TSparkMap& map = grid.map;
    std::vector<std::int32_t> xs(static_cast<std::size_t>(map.width()));
    for (std::int32_t k = 0; k < map.width(); ++k)
        xs[static_cast<std::size_t>(k)] =
            WordHundredthsOf(static_cast<long double>(k) / resolution, precision);
    written.clear();
    written.reserve(static_cast<std::size_t>(CountSparks(map, nullptr)));
    for (std::int32_t j = 0; j < map.height(); ++j) {
        const std::uint8_t* points = map.rowPoints(j);
        bool any = false;
        for (std::int32_t k = 0; k < map.width() && !any; ++k) any = points[k] != 0;
        if (!any) continue;
        // as emission forms it: both quotients, then their difference
        const std::int32_t y =
            WordHundredthsOf(static_cast<long double>(map.height()) / resolution -
                                 static_cast<long double>(j) / resolution,
                             precision);
        for (std::int32_t k = 0; k < map.width(); ++k)
            if (points[k] != 0) written.push_back({xs[static_cast<std::size_t>(k)], y});
    }
}

// Green where the picture lies (exactly its size, whatever the raster's), then the black brush
// that the discs of emission use.
void PreparePreview(PreviewCanvas& preview, const SourcePicture& source) {
    preview.setBrush(kGreen);
    preview.fillRect(0, 0, source.width(), source.height());
    preview.setBrush(kBlack);
}

}  // namespace

RunSummary RunProcessing(const RunPorts& ports, const RunPlan& plan,
                         std::vector<WrittenSpark>* written) try {
    const RunOutputs& outputs = ports.outputs;
    RunSummary summary;
    summary.parameters = ReadParameters(ports.fields);
    const TJobParameters& parameters = summary.parameters;
    const auto radius = static_cast<std::int32_t>(SpotRadiusPx(parameters.Spot));  // < 2^25
    SelectPreviewTab(ports.tabs);
    outputs.pane.clear();
    WriteHeader(outputs.pane, outputs.programDialect());
    if (outputs.clock) ClockHeader(*outputs.clock, outputs.programDialect());

    const GridSize points = GridFor(ports.source, parameters, radius);
    const GridRunSize size{points.columns, points.rows, ports.source.width(), parameters.Density,
                           outputs.clock != nullptr};
    summary.gridWidth = size.columns;
    summary.gridHeight = size.rows;
    // Owns the map and the pixel table; released on return and on every exception below.
    Grid grid = MakeRunGrid(size, parameters.Resolution, plan, summary);
    PreparePreview(outputs.preview, ports.source);

    SampleSparkMap(ports.source, radius, grid, outputs, plan);
    ThinSparkMap(grid, parameters.Density, outputs, plan);
    CheckProgramMemory(grid.map, size, outputs, plan, written != nullptr, summary);
    if (written)
        WrittenSparks(grid, parameters.Resolution, outputs.programDialect().precision(), *written);
    EmitSparks(grid, parameters.Resolution, parameters.Burn, radius, outputs, plan);
    summary.sparks = MarkSparks(grid, outputs, plan);
    return summary;
} catch (const std::bad_alloc&) {
    // Whatever allocation fails (the map, thinning's copy of it, a line), the operator sees
    // the one message of a run that ran out of memory.
    throw OutOfMemoryError();
}

}  // namespace sparkburn
