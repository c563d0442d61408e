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

// Arguments: the jobs (1 for the calling thread alone), and 1 for a map made unset, as the run
// makes it for sampling to fill, or 0 for one made all false first.
void BM_SampleSparkMap(benchmark::State& state) {
    const BoardGrid board;
    Workers workers(static_cast<int>(state.range(0)));
    const bool unset = state.range(1) != 0;
    const RunPlan plan = HeadlessPlan(&workers);
    for (auto _ : state) {
        Grid grid = unset ? Grid{TSparkMap::unset(board.columns, board.rows), board.pixelOf}
                          : board.emptyGrid();
        SampleSparkMap(board.picture, board.radius, grid, board.outputs, plan);
        benchmark::DoNotOptimize(grid.map.rowPoints(0));
    }
    state.SetItemsProcessed(state.iterations() * board.columns * board.rows);  // grid points
}
BENCHMARK(BM_SampleSparkMap)->ArgsProduct({{1, 2, 4, 8}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkburn
