// The coverage figure of the command line's summary on the example board (spot 400, density 3,
// burn 300) at resolutions 10, 20 and 40 over 1, 2, 4 and 8 jobs: the count alone, and with the
// --uncovered picture. The discs come from one real run per resolution, drawn before the timing
// starts.

#include <benchmark/benchmark.h>

#include <QImage>
#include <map>
#include <memory>
#include <string>

#include "coverage.h"
#include "headlesstabs.h"
#include "nullports.h"
#include "picturefile.h"
#include "picturesource.h"
#include "processingrun.h"
#include "textfields.h"
#include "workers.h"

namespace sparkburn {
namespace {

const QString kBoard = QStringLiteral(SPARKBURN_SOURCE_DIR "/examples/board.bmp");

const Picture& boardPicture() {
    static const Picture picture = LoadPictureFile(kBoard);
    return picture;
}

const PictureSource& board() {
    static const PictureSource source(boardPicture());
    return source;
}

// The discs a run at `resolution` draws on the board, kept for every benchmark that asks.
const DiscRecorder& discsAt(int resolution) {
    struct Drawn {
        NullCanvas canvas;
        DiscRecorder discs{canvas};
    };
    static std::map<int, std::unique_ptr<Drawn>> drawn;
    auto& slot = drawn[resolution];
    if (!slot) {
        slot = std::make_unique<Drawn>();
        TextFields fields(std::to_string(resolution), "300", "400", "3");
        HeadlessTabs tabs;
        DiscardPane pane;
        NoEvents events;
        RunProcessing(RunPorts{fields, tabs, board(), {slot->discs, pane, events}});
    }
    return slot->discs;
}

void setCounters(benchmark::State& state, const DiscRecorder& discs, const Coverage& coverage) {
    state.SetItemsProcessed(state.iterations() * board().width() * board().height());
    state.counters["discs"] = static_cast<double>(discs.corners().size());
    state.counters["covered"] = static_cast<double>(coverage.covered);
}

void BM_Coverage(benchmark::State& state) {
    const DiscRecorder& discs = discsAt(static_cast<int>(state.range(0)));
    Workers workers(static_cast<int>(state.range(1)));
    Coverage coverage;
    for (auto _ : state) {
        coverage = MeasureCoverage(board(), discs, nullptr, &workers);
        benchmark::DoNotOptimize(coverage);
    }
    setCounters(state, discs, coverage);
}

void BM_CoverageUncovered(benchmark::State& state) {
    const DiscRecorder& discs = discsAt(static_cast<int>(state.range(0)));
    Workers workers(static_cast<int>(state.range(1)));
    Coverage coverage;
    for (auto _ : state) {
        QImage uncovered = boardPicture().image;  // copied when first written
        coverage = MeasureCoverage(board(), discs, &uncovered, &workers);
        benchmark::DoNotOptimize(uncovered.constBits());
    }
    setCounters(state, discs, coverage);
}

BENCHMARK(BM_Coverage)
    ->ArgsProduct({{10, 20, 40}, {1, 2, 4, 8}})
    ->ArgNames({"resolution", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CoverageUncovered)
    ->ArgsProduct({{10, 20, 40}, {1, 2, 4, 8}})
    ->ArgNames({"resolution", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace sparkburn
