// The four thinning passes at density 3 on the sampled board picture of benchboard.h at
// Resolution 20 with the 400 um spot (2000 x 3200 grid points), on 1, 2, 4 and 8 threads.

#include <benchmark/benchmark.h>

#include "benchboard.h"
#include "sampling.h"
#include "thinning.h"
#include "workers.h"

namespace sparkburn {
namespace {

using namespace bench;

void BM_ThinSparkMap(benchmark::State& state) {
    const BoardGrid board;
    Grid sampled = board.emptyGrid();
    SampleSparkMap(board.picture, board.radius, sampled, board.outputs, board.plan);
    Workers workers(static_cast<int>(state.range(0)));
    const RunPlan plan = HeadlessPlan(&workers);
    for (auto _ : state) {
        state.PauseTiming();
        Grid grid = sampled;
        state.ResumeTiming();
        ThinSparkMap(grid, 3, board.outputs, plan);
        benchmark::DoNotOptimize(grid.map.rowPoints(0));
    }
    state.SetItemsProcessed(state.iterations() * board.columns * board.rows);  // grid points
}
BENCHMARK(BM_ThinSparkMap)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace sparkburn
