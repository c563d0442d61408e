#include "bandschedule.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "bandhandover.h"
#include "workers.h"

namespace sparkburn {

namespace {

// On one thread, a band is cut off once its block would pass this: large blocks, so that the
// room a block keeps for its lines at their longest leaves few pages touched in vain.
constexpr std::uint64_t kSerialBandBytes = std::uint64_t(64) << 20;
// For a pane that passes its blocks on, a band's block is let go before the next is written:
// smaller, so that little of the program is held at once.
constexpr std::uint64_t kPassedBandBytes = std::uint64_t(4) << 20;
// The same on threads, where a few bands per thread are written at once.
constexpr std::uint64_t kPassedThreadBandBytes = std::uint64_t(1) << 20;

// Sets the level each band starts from, band after band: the chain of levels followed spark by
// spark, the only order that gives the program's levels; each band may start once its level is.
void FollowLevels(std::vector<Band>& bands, std::int32_t burn, BandHandOver& handOver) {
    const long double step = PlungeWriter::step(burn);
    double level = kHeaderZLevel;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        bands[b].level = level;
        handOver.levelsKnown(b + 1);
        if (step != 0)
            for (std::int64_t i = 0; i < bands[b].sparks; ++i)
                level = PlungeWriter::lowered(level, step);
    }
}

// The discs of the sparks of rows [first, last), in the order of their lines.
void DrawDiscs(const Grid& grid, std::int32_t first, std::int32_t last, std::int32_t radius,
               PreviewCanvas& preview) {
    const TSparkMap& map = grid.map;
    const PixelTable& pixelOf = grid.pixelOf;
    const std::int32_t columns = map.width();
    for (std::int32_t j = first; j < last; ++j) {
        const std::uint8_t* points = map.rowPoints(j);
        std::int32_t k = NextSet(points, 0, columns);
        if (k >= columns) continue;  // a grid without columns has no pixel table
        const std::int32_t ypx = pixelOf[j];
        for (; k < columns; k = NextSet(points, k + 1, columns)) {
            const std::int32_t xpx = pixelOf[k];
            preview.ellipse(xpx - radius, ypx - radius, xpx + radius, ypx + radius);
        }
    }
}

// Writes band `band` into `block` from its level, its moves on `clock`.
template <class Clock>
double WriteBand(const BlockWriter& writer, const Band& band, LineBlock& block, double level,
                 Clock& clock) {
    return writer.write(band.firstRow, band.lastRow, band.sparks, block, level, clock);
}

}  // namespace

std::vector<Band> FormBands(const std::vector<std::int64_t>& rowSparks, std::int64_t count) {
    std::int64_t total = 0;
    for (const std::int64_t c : rowSparks) total += c;
    const auto rows = static_cast<std::int32_t>(rowSparks.size());
    std::vector<Band> bands;
    bands.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    std::int32_t row = 0;
    std::int64_t before = 0;
    for (std::int64_t b = 0; b < count && row < rows; ++b) {
        const std::int64_t until = b + 1 == count ? total : PartOf(total, count, b).last;
        Band band{row, row, 0, kHeaderZLevel};
        while (row < rows && (b + 1 == count || before + band.sparks < until))
            band.sparks += rowSparks[static_cast<std::size_t>(row++)];
        band.lastRow = row;
        if (band.lastRow == band.firstRow) continue;
        before += band.sparks;
        bands.push_back(band);
    }
    return bands;
}

std::int64_t BandCount(std::int64_t sparks, std::int32_t rows, std::uint64_t sparkBytes, int jobs,
                       bool passes) {
    if (rows <= 0) return 0;
    const bool threads = jobs > 1;
    const std::uint64_t bandBytes = threads ? (passes ? kPassedThreadBandBytes : 0)
                                            : (passes ? kPassedBandBytes : kSerialBandBytes);
    const std::int64_t bySize =
        bandBytes == 0 ? 0 : sparks / std::max<std::int64_t>(bandBytes / sparkBytes, 1) + 1;
    const std::int64_t count = threads ? std::max(4 * std::int64_t{jobs}, bySize) : bySize;
    return std::min<std::int64_t>(count, rows);
}

void EmitBandsInTurn(const BlockWriter& writer, const std::vector<Band>& bands, const Grid& grid,
                     std::int32_t radius, const RunOutputs& outputs, const RunPlan& plan) {
    const bool drawing = plan.discs;
    const bool pausing = plan.pausing(outputs);
    const auto total = static_cast<std::int64_t>(bands.size());
    double level = kHeaderZLevel;  // each band goes on from where the one before ended
    for (std::int64_t b = 0; b < total; ++b) {
        const Band& band = bands[static_cast<std::size_t>(b)];
        if (band.sparks > 0) {
            LineBlock block = writer.block(band.sparks);
            NoClock none;
            level = outputs.clock ? WriteBand(writer, band, block, level, *outputs.clock)
                                  : WriteBand(writer, band, block, level, none);
            outputs.pane.appendLines(std::move(block));
            if (drawing) DrawDiscs(grid, band.firstRow, band.lastRow, radius, outputs.preview);
        }
        if (pausing) outputs.pause(RunStage::Emission, b + 1, total);
    }
}

// Task 0 follows the chain of levels, which each band waits for up to its own start; one task
// draws every disc in order; the others write a band each, and the hand-over gives them on in
// order as they are done, so that their moves' times (and, for a pane that passes them on,
// their blocks) are let go early. This relies on what Workers::forEach promises, and on nothing
// more: tasks are handed out in increasing order, each started at once, so when a band's task
// waits, the levels' task and every lower band's are running or done on other threads; and a
// task that fails stops the hand-over, so no thread waits for a band that will not come.
void EmitBandsAtOnce(const BlockWriter& writer, std::vector<Band>& bands, const Grid& grid,
                     std::int32_t radius, const RunOutputs& outputs, const RunPlan& plan) {
    Workers& workers = *plan.parallel();
    const auto total = static_cast<std::int64_t>(bands.size());
    std::vector<LineBlock> blocks(bands.size());
    std::vector<MoveRecorder> moves(outputs.clock ? bands.size() : 0);
    const bool pausing = plan.pausing(outputs);
    // The discs are one task of their own, drawn in order by one thread while the others write.
    const std::int64_t discTasks = plan.discs ? 1 : 0;
    // For a pane that passes its blocks on, a band starts only within this many of the first
    // not given on, so the text held stays a few bands, however the threads are scheduled.
    const bool passes = plan.programFlow() == ProgramFlow::PassedBlocks;
    const std::size_t ahead = passes ? static_cast<std::size_t>(workers.jobs()) + 1 : bands.size();
    // Blocks for such a pane are all of the largest band's size, so that each one let go is
    // taken again for the next band its thread writes and the threads' allocators keep no more.
    std::int64_t blockSparks = 0;
    if (passes)
        for (const Band& band : bands) blockSparks = std::max(blockSparks, band.sparks);
    BandHandOver handOver(bands.size(), ahead, [&](std::size_t b) {
        if (outputs.clock) {
            outputs.clock->replay(moves[b]);
            moves[b] = MoveRecorder();
        }
        if (blocks[b].size > 0) outputs.pane.appendLines(std::move(blocks[b]));
    });
    const auto writeOne = [&](std::size_t b) {
        if (!handOver.waitToStart(b)) return;  // another task failed
        const Band& band = bands[b];
        if (band.sparks > 0) {
            LineBlock& block = blocks[b];
            block = writer.block(std::max(band.sparks, blockSparks));
            if (outputs.clock) {
                MoveRecorder& recorder = moves[b];
                recorder.reserve(3 * static_cast<std::size_t>(band.sparks));
                WriteBand(writer, band, block, band.level, recorder);
            } else {
                NoClock none;
                WriteBand(writer, band, block, band.level, none);
            }
        }
        handOver.markWritten(b);
    };
    const std::int64_t tasks = 1 + discTasks + total;
    workers.forEach(
        tasks,
        [&](std::int64_t task) {
            try {
                if (task == 0) {
                    FollowLevels(bands, writer.burn(), handOver);
                } else if (task <= discTasks) {
                    DrawDiscs(grid, 0, grid.map.height(), radius, outputs.preview);
                } else {
                    writeOne(static_cast<std::size_t>(task - 1 - discTasks));
                }
            } catch (...) {
                handOver.stop();
                throw;
            }
        },
        [&](std::int64_t done) {
            try {
                if (pausing) outputs.pause(RunStage::Emission, done, tasks);
            } catch (...) {
                handOver.stop();
                throw;
            }
        });
    assert(handOver.given() == bands.size());
    if (pausing) outputs.pause(RunStage::Emission, tasks, tasks);
}

}  // namespace sparkburn
