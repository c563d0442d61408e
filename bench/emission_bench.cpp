// The emission stage on a board-sized map: 100 x 160 mm at 600 dpi (2362 x 3780 pixels) at
// Resolution 20, about 240 000 sparks. Into a pane, a canvas and a pump that do nothing; and as
// the command line runs it, with a clock and the discs kept, its lines either copied into blocks
// one by one or written in blocks of their own (on 1, 2, 4 and 8 threads).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "emission.h"
#include "jobparameters.h"
#include "machinetime.h"
#include "nullports.h"
#include "workers.h"

namespace sparkburn {
namespace {

const TJobParameters kParameters{20, 300, 400, 3};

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

const Grid& board(std::int64_t& sparks) {
    static std::int64_t count = 0;
    static const Grid grid = boardGrid(kParameters.Resolution, count);
    sparks = count;
    return grid;
}

// The command line's pane: lines copied into 4 MiB blocks, or blocks kept as they come.
class BlocksPane final : public OutputPane {
public:
    explicit BlocksPane(bool keeps) : m_keeps(keeps) {}
    void clear() override { m_blocks.clear(); }
    void appendLine(std::string_view line) override {
        if (m_blocks.empty() || m_used + line.size() + 2 > kBlockBytes) {
            m_blocks.push_back({std::make_unique_for_overwrite<char[]>(kBlockBytes), 0});
            m_used = 0;
        }
        char* end = m_blocks.back().text.get() + m_used;
        std::copy(line.begin(), line.end(), end);
        std::copy_n("\r\n", 2, end + line.size());
        m_used += line.size() + 2;
    }
    std::string_view lineEnd() const override { return "\r\n"; }
    bool keepsBlocks() const override { return m_keeps; }
    void appendLines(LineBlock block) override { m_blocks.push_back(std::move(block)); }

private:
    static constexpr std::size_t kBlockBytes = 4 << 20;
    bool m_keeps;
    std::deque<LineBlock> m_blocks;
    std::size_t m_used = 0;
};

// Keeps the corners of the discs and draws nothing, as the command line's coverage does.
class DiscCorners final : public PreviewCanvas {
public:
    void setBrush(Rgb) override {}
    void fillRect(int, int, int, int) override {}
    void setPixel(int, int, Rgb) override {}
    void ellipse(int left, int top, int, int) override { corners.push_back({left, top}); }
    bool isNull() const override { return true; }
    bool takesDiscs() const override { return true; }

    struct Corner {
        std::int32_t left, top;
    };
    std::vector<Corner> corners;
};

void BM_EmitSparks(benchmark::State& state) {
    std::int64_t sparks = 0;
    const Grid& grid = board(sparks);
    DiscardPane pane;
    NullCanvas canvas;
    NoEvents pump;
    const RunOutputs outputs{canvas, pane, pump};
    for (auto _ : state) {
        EmitSparks(grid, kParameters.Resolution, kParameters.Burn, 5, outputs);
        benchmark::DoNotOptimize(pane.bytes());
    }
    state.counters["sparks"] = static_cast<double>(sparks);

    state.SetItemsProcessed(state.iterations() * sparks * 3);
}
BENCHMARK(BM_EmitSparks)->Unit(benchmark::kMillisecond);

// As the command line: a clock, the discs kept, the lines copied (range 0: 0) or in blocks
// kept as they are (1), on range(1) threads.
void BM_EmitSparksAsTheCommandLine(benchmark::State& state) {
    std::int64_t sparks = 0;
    const Grid& grid = board(sparks);
    Workers workers(static_cast<int>(state.range(1)));
    NoEvents pump;
    for (auto _ : state) {
        BlocksPane pane(state.range(0) != 0);
        DiscCorners canvas;
        MachineTimeEstimator clock;
        const RunOutputs outputs{canvas, pane, pump, nullptr, &clock, &workers};
        EmitSparks(grid, kParameters.Resolution, kParameters.Burn, 5, outputs);
        benchmark::DoNotOptimize(clock.estimate().seconds);
        benchmark::DoNotOptimize(canvas.corners.data());
    }
    state.counters["sparks"] = static_cast<double>(sparks);
    state.SetItemsProcessed(state.iterations() * sparks * 3);
}
BENCHMARK(BM_EmitSparksAsTheCommandLine)
    ->ArgNames({"kept", "jobs"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 4})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace sparkburn
