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
    const BoardPicture picture;
    const std::int32_t resolution = 20;
    const auto columns = static_cast<std::int32_t>(GridWidth(picture.width(), resolution));
    const auto rows = static_cast<std::int32_t>(GridHeight(picture.height(), resolution));
    const PixelTable pixelOf = MakePixelTable(std::max(columns, rows), resolution);
    NoCanvas canvas;
    NoPane pane;
    NoPump pump;
    const RunWindow window{canvas, pane, pump};
    TSparkMap sampled(columns, rows);
    SampleSparkMap(picture, static_cast<std::int32_t>(SpotRadiusPx(400)), pixelOf, sampled, window);
    for (auto _ : state) {
        state.PauseTiming();
        TSparkMap map = sampled;
        state.ResumeTiming();
        ThinSparkMap({map, pixelOf, window}, 3);
        benchmark::DoNotOptimize(map.rowPoints(0));
    }
    state.SetItemsProcessed(state.iterations() * columns * rows);  // grid points
}
BENCHMARK(BM_ThinSparkMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkburn
