// The emission stage on a board-sized map: 100 x 160 mm at 600 dpi (2362 x 3780 pixels) at
// Resolution 20, about 240 000 sparks. Into a pane, a canvas and a pump that do nothing; and as
// the command line runs it without --preview, with a clock and its own pane, ProgramBuffer, that
// keeps the program or passes its blocks on as they come (on 1, 2, 4 and 8 threads).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string_view>
#include <utility>

#include "emission.h"
#include "jobparameters.h"
#include "machinetime.h"
#include "nullports.h"
#include "programbuffer.h"
#include "workers.h"

namespace sparkburn {
namespace {

const TJobParameters kParameters{20, 300, 400, 3};

// Thinned-looking sparks: every third point in both directions, in a third of 3 x 3 mm blocks.
Grid BoardGrid(std::int32_t resolution, std::int64_t& sparks) {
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

const Grid& Board(std::int64_t& sparks) {
    static std::int64_t count = 0;
    static const Grid grid = BoardGrid(kParameters.Resolution, count);
    sparks = count;
    return grid;
}

void BM_EmitSparks(benchmark::State& state) {
    std::int64_t sparks = 0;
    const Grid& grid = Board(sparks);
    DiscardPane pane;
    NullCanvas canvas;
    NoEvents pump;
    const RunOutputs outputs{canvas, pane, pump};
    for (auto _ : state) {
        EmitSparks(grid, kParameters.Resolution, kParameters.Burn, 5, outputs, HeadlessPlan());
        benchmark::DoNotOptimize(pane.bytes());
    }
    state.counters["sparks"] = static_cast<double>(sparks);

    state.SetItemsProcessed(state.iterations() * sparks * 3);
}
BENCHMARK(BM_EmitSparks)->Unit(benchmark::kMillisecond);

// As the command line: a clock, a canvas that keeps nothing, and the program in ProgramBuffer
// (4 MiB blocks for its own lines, as the command line makes it), kept whole as for standard
// output (range 0: 0) or passed to a sink that counts its bytes as for --output FILE (1), on
// range(1) threads.
void BM_EmitSparksAsTheCommandLine(benchmark::State& state) {
    std::int64_t sparks = 0;
    const Grid& grid = Board(sparks);
    Workers workers(static_cast<int>(state.range(1)));
    NoEvents pump;
    std::size_t passed = 0;
    for (auto _ : state) {
        ProgramSink sink;
        if (state.range(0) != 0) sink = [&passed](std::string_view text) { passed += text.size(); };
        ProgramBuffer pane("\r\n", 4 << 20, std::move(sink));
        NullCanvas canvas;
        MachineTimeEstimator clock;
        const RunOutputs outputs{canvas, pane, pump, nullptr, &clock};
        RunPlan plan = HeadlessPlan(&workers);
        plan.paneBlocks = pane.blocks();
        EmitSparks(grid, kParameters.Resolution, kParameters.Burn, 5, outputs, plan);
        pane.finish();
        benchmark::DoNotOptimize(clock.estimate().seconds);
        benchmark::DoNotOptimize(pane.pieces().size());
    }
    benchmark::DoNotOptimize(passed);
    state.counters["sparks"] = static_cast<double>(sparks);
    state.SetItemsProcessed(state.iterations() * sparks * 3);
}
BENCHMARK(BM_EmitSparksAsTheCommandLine)
    ->ArgNames({"passed", "jobs"})
    ->ArgsProduct({{0}, {1, 2, 4, 8}})
    ->Args({1, 1})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace sparkburn
