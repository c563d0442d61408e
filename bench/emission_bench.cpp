// The emission stage on a board-sized map: 100 x 160 mm at 600 dpi (2362 x 3780 pixels) at
// Resolution 20, about 240 000 sparks, into a pane, a canvas and a pump that do nothing.

#include <benchmark/benchmark.h>

#include "emission.h"
#include "jobparameters.h"
#include "nullports.h"

namespace sparkburn {
namespace {

// Thinned-looking sparks: every third point in both directions, in a third of 3 x 3 mm blocks.
Grid boardGrid(std::int32_t resolution, std::int64_t& sparks) {
    const auto columns = static_cast<std::int32_t>(GridWidth(2362, resolution));
    const auto rows = static_cast<std::int32_t>(GridHeight(3780, resolution));
    Grid grid = MakeGrid(columns, rows, resolution);
    TSparkMap& map = grid.map;
    sparks = 0;
    for (std::int32_t j = 0; j < rows; j += 3)
        for (std::int32_t k = 0; k < columns; k += 3)
            if ((k / 60 + j / 60) % 3 == 0) {
                map.set(k, j, true);
                ++sparks;
            }
    return grid;
}

void BM_EmitSparks(benchmark::State& state) {
    const TJobParameters parameters{20, 300, 400, 3};
    std::int64_t sparks = 0;
    const Grid grid = boardGrid(parameters.Resolution, sparks);
    DiscardPane pane;
    NullCanvas canvas;
    NoEvents pump;
    const RunOutputs outputs{canvas, pane, pump};
    for (auto _ : state) {
        EmitSparks(grid, parameters.Resolution, parameters.Burn, 5, outputs);
        benchmark::DoNotOptimize(pane.bytes());
    }
    state.counters["sparks"] = static_cast<double>(sparks);

    state.SetItemsProcessed(state.iterations() * sparks * 3);
}
BENCHMARK(BM_EmitSparks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkburn
