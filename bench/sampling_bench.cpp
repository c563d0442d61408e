// Spot-fit sampling of a board-sized picture, 2362 x 3780 pixels (100 x 160 mm at 600 dpi), at
// Resolution 20 with the 400 um spot: up to nine pixel reads per grid point, on 1 to 8 jobs.

#include <benchmark/benchmark.h>

#include <vector>

#include "benchboard.h"
#include "sampling.h"
#include "workers.h"

namespace sparkburn {
namespace {

using namespace bench;

// Argument: the jobs, 1 for the calling thread alone.
void BM_SampleSparkMap(benchmark::State& state) {
    const BoardGrid board;
    Workers workers(static_cast<int>(state.range(0)));
    RunOutputs outputs = board.outputs;
    outputs.workers = &workers;
    for (auto _ : state) {
        Grid grid = board.emptyGrid();
        SampleSparkMap(board.picture, board.radius, grid, outputs);
        benchmark::DoNotOptimize(grid.map.rowPoints(0));
    }
    state.SetItemsProcessed(state.iterations() * board.columns * board.rows);  // grid points
}
BENCHMARK(BM_SampleSparkMap)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkburn
