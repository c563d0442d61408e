// The coverage figure of the command line's summary on the example board (spot 400, density 3,
// burn 300): the area the grid program's sparks burn at resolutions 10, 20 and 40, by the disc
// of the spot's real radius around each written position, and the count of it; and the cover
// plan of the board, stopped at the grid's spark count of resolution 10.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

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

BENCHMARK(BM_GridCoverage)
    ->ArgsProduct({{10, 20, 40}, {1, 4}})
    ->ArgNames({"resolution", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CoverPlan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace sparkburn
