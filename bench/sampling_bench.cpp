// Spot-fit sampling of a board-sized picture, 2362 x 3780 pixels (100 x 160 mm at 600 dpi), at
// Resolution 20 with the 400 um spot: up to nine pixel reads per grid point.

#include <benchmark/benchmark.h>

#include <vector>

#include "benchboard.h"
#include "sampling.h"

namespace sparkburn {
namespace {

using namespace bench;

void BM_SampleSparkMap(benchmark::State& state) {
    const BoardGrid board;
    for (auto _ : state) {
        Grid grid = board.emptyGrid();
        SampleSparkMap(board.picture, board.radius, grid, board.outputs);
        benchmark::DoNotOptimize(grid.map.rowPoints(0));
    }
    state.SetItemsProcessed(state.iterations() * board.columns * board.rows);  // grid points
}
BENCHMARK(BM_SampleSparkMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkburn
