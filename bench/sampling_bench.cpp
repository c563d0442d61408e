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
    const BoardPicture picture;
    const std::int32_t resolution = 20;
    const auto columns = static_cast<std::int32_t>(GridWidth(picture.width(), resolution));
    const auto rows = static_cast<std::int32_t>(GridHeight(picture.height(), resolution));
    const PixelTable pixelOf = MakePixelTable(std::max(columns, rows), resolution);
    NoCanvas canvas;
    NoPane pane;
    NoPump pump;
    for (auto _ : state) {
        TSparkMap map(columns, rows);
        SampleSparkMap(picture, static_cast<std::int32_t>(SpotRadiusPx(400)), pixelOf, map,
                       RunWindow{canvas, pane, pump});
        benchmark::DoNotOptimize(map.rowPoints(0));
    }
    state.SetItemsProcessed(state.iterations() * columns * rows);  // grid points
}
BENCHMARK(BM_SampleSparkMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkburn
