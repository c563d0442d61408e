// The coverage figure of the command line's summary on the example board (spot 400, density 3,
// burn 300): the area the grid program's sparks burn at resolutions 10, 20 and 40, by the disc
// of the spot's real radius around each written position, and the count of it; and the cover
// plan of the board, stopped at the grid's spark count of resolution 10, and without a budget on
// the board tiled N x N, whose time a board should stay the same whatever N.

#include <benchmark/benchmark.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "blackplane.h"
#include "burnedarea.h"
#include "coverplan.h"
#include "headlesstabs.h"
#include "nullports.h"
#include "picturefile.h"
#include "planepicture.h"
#include "processingrun.h"
#include "textfields.h"
#include "workers.h"

namespace sparkburn {
namespace {

const QString kBoard = QStringLiteral(SPARKBURN_SOURCE_DIR "/examples/board.bmp");

const PlanePicture& Board() {
    static const Picture picture = LoadPictureFile(kBoard);
    static const PlanePicture source(picture);
    return source;
}

struct GridRun {
    RunSummary summary;
    std::vector<WrittenSpark> sparks;
};

// The sparks of a run at `resolution` on the board, kept for every benchmark that asks.
const GridRun& RunAt(int resolution) {
    static std::map<int, GridRun> runs;
    auto [slot, fresh] = runs.try_emplace(resolution);
    if (fresh) {
        TextFields fields(std::to_string(resolution), "300", "400", "3");
        HeadlessTabs tabs;
        DiscardPane pane;
        NoEvents events;
        NullCanvas canvas;
        slot->second.summary =
            RunProcessing(RunPorts{fields, tabs, Board(), {canvas, pane, events}}, HeadlessPlan(),
                          &slot->second.sparks);
    }
    return slot->second;
}

void BM_GridCoverage(benchmark::State& state) {
    const GridRun& run = RunAt(static_cast<int>(state.range(0)));
    Workers workers(static_cast<int>(state.range(1)));
    const SparkDisc disc(
        SparkFrame::grid(run.summary.gridHeight, run.summary.parameters.Resolution), 400);
    BurnCount count;
    for (auto _ : state) {
        const BurnedArea area = BurnSparks(Board(), disc, run.sparks, &workers);
        count = CountBurned(Board(), area.burned);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(run.sparks.size()));
    state.counters["sparks"] = static_cast<double>(run.sparks.size());
    state.counters["covered"] = static_cast<double>(count.covered);
}

void BM_CoverPlan(benchmark::State& state) {
    const CoverSettings settings{400, 59712, 1};
    std::vector<WrittenSpark> sparks;
    for (auto _ : state) {
        sparks = PlanCover(Board(), SparkFrame::picture(Board().height()), settings, nullptr,
                           {UINT64_MAX})
                     .sparks;
        benchmark::DoNotOptimize(sparks.data());
    }
    state.SetItemsProcessed(state.iterations() * Board().width() * Board().height());
    state.counters["sparks"] = static_cast<double>(sparks.size());
}

// The board tiled n x n, its rows' words shifted bit by bit where the width is not a multiple
// of 64.
const BlackPlane& TiledBoard(int n) {
    static std::map<int, BlackPlane> boards;
    auto found = boards.find(n);
    if (found != boards.end()) return found->second;
    const PlanePicture& board = Board();
    BlackPlane tiled(board.width() * n, board.height() * n);
    for (int y = 0; y < tiled.height(); ++y) {
        const std::uint64_t* from = board.blackRow(y % board.height());
        std::uint64_t* to = tiled.row(y);
        for (int x = 0; x < tiled.width(); ++x) {
            const int bx = x % board.width();
            if (from[bx / 64] >> (bx % 64) & 1) to[x / 64] |= std::uint64_t{1} << (x % 64);
        }
    }
    return boards.emplace(n, std::move(tiled)).first->second;
}

void BM_CoverPlanTiled(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const BlackPlane& picture = TiledBoard(n);
    const CoverSettings settings{400, std::numeric_limits<std::int64_t>::max(), 5};
    std::size_t sparks = 0;
    for (auto _ : state) {
        sparks = PlanCover(picture, SparkFrame::picture(picture.height()), settings, nullptr,
                           {UINT64_MAX})
                     .sparks.size();
        benchmark::DoNotOptimize(sparks);
    }
    state.counters["sparks"] = static_cast<double>(sparks);
    // seconds a board's area: the same for every n when the cost is linear in the area
    state.counters["per_board"] = benchmark::Counter(
        static_cast<double>(n * n),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_GridCoverage)
    ->ArgsProduct({{10, 20, 40}, {1, 4}})
    ->ArgNames({"resolution", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CoverPlan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CoverPlanTiled)
    ->DenseRange(1, 3)
    ->ArgName("tiles")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace sparkburn
