// The four thinning passes at density 3 on the sampled board picture of benchboard.h at
// Resolution 20 with the 400 um spot (2000 x 3200 grid points).

#include <benchmark/benchmark.h>

#include "benchboard.h"
#include "sampling.h"
#include "thinning.h"

namespace sparkburn {
namespace {

using namespace bench;

void BM_ThinSparkMap(benchmark::State& state) {
    const BoardGrid board;
    Grid sampled = board.emptyGrid();
    SampleSparkMap(board.picture, board.radius, sampled, board.outputs);
    for (auto _ : state) {
        state.PauseTiming();
        Grid grid = sampled;
        state.ResumeTiming();
        ThinSparkMap(grid, 3, board.outputs);
        benchmark::DoNotOptimize(grid.map.rowPoints(0));
    }
    state.SetItemsProcessed(state.iterations() * board.columns * board.rows);  // grid points
}
BENCHMARK(BM_ThinSparkMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkburn
