#include "processingrun.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "emission.h"
#include "errors.h"
#include "pixeltable.h"
#include "sampling.h"
#include "sparkmap.h"
#include "thinning.h"

namespace sparkburn {

namespace {

constexpr std::int64_t kInt32Max = INT32_MAX;

// The tab that shows the preview; its change handler switches the views.
void selectPreviewTab(TabSelection& tabs) {
    tabs.setSelectedIndex(tabs.indexOfTab("G-код"));
    tabs.changed();
}

struct GridSize {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
};

// The grid of the picture at this resolution. Every grid size and every pixel coordinate the
// stages form (a centre, a probe, a disc's box edge up to centre + radius) must fit 32 bits;
// checked here, before anything is allocated.
GridSize gridFor(const SourcePicture& source, const TJobParameters& parameters,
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

// The map, all false, and the pixel coordinate of every grid index. The map's size is checked
// against what the run may have before it is allocated, so a too fine resolution stops with
// "Out of memory" before sampling instead of exhausting the machine.
struct Grid {
    TSparkMap map;
    PixelTable pixelOf;
};

Grid makeGrid(GridSize size, std::int32_t resolution, std::uint64_t memoryLimit) {
    if (TSparkMap::byteSize(size.columns, size.rows) > memoryLimit) throw OutOfMemoryError();
    const std::int64_t indices =
        size.columns > 0 && size.rows > 0 ? std::max(size.columns, size.rows) : 0;
    return {TSparkMap(size.columns, size.rows), MakePixelTable(indices, resolution)};
}

// Green where the picture lies (exactly its size, whatever the raster's), then the black brush
// that the discs of emission use.
void preparePreview(PreviewCanvas& preview, const SourcePicture& source) {
    preview.setBrush(kGreen);
    preview.fillRect(0, 0, source.width(), source.height());
    preview.setBrush(kBlack);
}

}  // namespace

const char* RunStageName(RunStage stage) {
    switch (stage) {
        case RunStage::Sampling:
            return "Sampling";
        case RunStage::Thinning:
            return "Thinning";
        case RunStage::Emission:
            return "Emission";
    }
    return "";
}

RunSummary RunProcessing(const BoardIo& io) try {
    RunSummary summary;
    summary.parameters = ReadParameters(io.fields);
    const TJobParameters& parameters = summary.parameters;
    const auto radius = static_cast<std::int32_t>(SpotRadiusPx(parameters.Spot));  // < 2^25
    selectPreviewTab(io.tabs);
    io.output.clear();
    double zLevel = 0;  // mm
    WriteHeader(io.output, zLevel);

    const GridSize size = gridFor(io.source, parameters, radius);
    summary.gridWidth = size.columns;
    summary.gridHeight = size.rows;
    // Owns the map and the pixel table; released on return and on every exception below.
    Grid grid = makeGrid(size, parameters.Resolution, io.memoryLimit);
    preparePreview(io.preview, io.source);

    const RunWindow window{io.preview, io.output, io.events, io.progress};
    SampleSparkMap(io.source, radius, grid.pixelOf, grid.map, window);
    ThinSparkMap({grid.map, grid.pixelOf, window}, parameters.Density);
    EmitSparks(grid.map, parameters, radius, grid.pixelOf, zLevel, window);
    summary.sparks = MarkSparks(grid.map, grid.pixelOf, window);
    return summary;
} catch (const std::bad_alloc&) {
    // Whatever allocation fails (the map, thinning's copy of it, a line), the operator sees
    // the one message of a run that ran out of memory.
    throw OutOfMemoryError();
}

}  // namespace sparkburn
