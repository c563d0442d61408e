// The whole processing run on the example board (100 x 160 mm at 600 dpi), spot 400, density 3,
// burn 300, at resolutions 10, 20 and 40: into a discarding pane, into the command line's pane
// (ProgramBuffer, which keeps the program in blocks), and with the preview raster drawn as the
// window does. The baseline is the plain-way run of baseline.cpp; it must write the very same
// bytes. BM_RunJobs is the discarding run at resolution 20 on 1, 2, 4 and 8 threads.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "baseline.h"
#include "headlesstabs.h"
#include "nullports.h"
#include "picturefile.h"
#include "planepicture.h"
#include "processingrun.h"
#include "programbuffer.h"
#include "rastercanvas.h"
#include "textfields.h"
#include "workers.h"

namespace sparkburn {
namespace {

const QString kBoard = QStringLiteral(SPARKBURN_SOURCE_DIR "/examples/board.bmp");

const PlanePicture& Board() {
    static const PlanePicture source(LoadPictureFile(kBoard));
    return source;
}

RunSummary RunOnce(int resolution, OutputPane& pane, PreviewCanvas& canvas, const RunPlan& plan) {
    TextFields fields(std::to_string(resolution), "300", "400", "3");
    HeadlessTabs tabs;
    NoEvents events;
    return RunProcessing(RunPorts{fields, tabs, Board(), {canvas, pane, events}}, plan);
}

// A run without a window into `pane`, on the calling thread; with `drawn`, on a canvas that is
// looked at.
RunPlan PlanFor(const ProgramBuffer& pane, bool drawn = false) {
    RunPlan plan = HeadlessPlan();
    plan.paneBlocks = pane.blocks();
    plan.preview = plan.discs = drawn;
    return plan;
}

void SetCounters(benchmark::State& state, const RunSummary& summary) {
    const std::int64_t points = summary.gridWidth * summary.gridHeight;
    state.SetComplexityN(points + summary.sparks);
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["grid_points"] = static_cast<double>(points);
    state.counters["sparks"] = static_cast<double>(summary.sparks);
}

void BM_RunDiscard(benchmark::State& state) {
    RunSummary summary;
    for (auto _ : state) {
        DiscardPane pane;
        NullCanvas canvas;
        summary = RunOnce(static_cast<int>(state.range(0)), pane, canvas, HeadlessPlan());
        benchmark::DoNotOptimize(pane.bytes());
    }
    SetCounters(state, summary);
}

void BM_RunJobs(benchmark::State& state) {
    Workers workers(static_cast<int>(state.range(1)));
    RunSummary summary;
    for (auto _ : state) {
        DiscardPane pane;
        NullCanvas canvas;
        summary = RunOnce(static_cast<int>(state.range(0)), pane, canvas, HeadlessPlan(&workers));
        benchmark::DoNotOptimize(pane.bytes());
    }
    SetCounters(state, summary);
}

void BM_RunString(benchmark::State& state) {
    RunSummary summary;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ProgramBuffer pane;
        NullCanvas canvas;
        summary = RunOnce(static_cast<int>(state.range(0)), pane, canvas, PlanFor(pane));
        bytes = 0;
        for (const std::string_view piece : pane.pieces()) bytes += piece.size();
        benchmark::DoNotOptimize(bytes);
    }
    SetCounters(state, summary);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_RunStringPreview(benchmark::State& state) {
    RunSummary summary;
    for (auto _ : state) {
        QImage raster(Board().width(), Board().height(), QImage::Format_RGB32);
        raster.fill(Qt::white);
        RasterCanvas canvas(raster);
        ProgramBuffer pane;
        summary = RunOnce(static_cast<int>(state.range(0)), pane, canvas, PlanFor(pane, true));
        benchmark::DoNotOptimize(raster.constBits());
    }
    SetCounters(state, summary);
}

// Times the baseline, then checks it wrote what RunProcessing writes.
void BM_Baseline(benchmark::State& state) {
    const int resolution = static_cast<int>(state.range(0));
    const QImage picture(kBoard);  // Qt's own reader: the plain way, and a second decoder
    BaselineTexts texts;
    texts.resolution = std::to_string(resolution);
    std::string program;
    for (auto _ : state) {
        program = BaselineProgram(picture, texts);
        benchmark::DoNotOptimize(program.data());
    }
    ProgramBuffer pane;
    NullCanvas canvas;
    const RunSummary summary = RunOnce(resolution, pane, canvas, PlanFor(pane));
    std::string written;
    for (const std::string_view piece : pane.pieces()) written += piece;
    if (program != written) {
        state.SkipWithError("the baseline and RunProcessing wrote different programs");
        return;
    }
    SetCounters(state, summary);
}

BENCHMARK(BM_RunDiscard)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RunJobs)
    ->ArgsProduct({{20}, {1, 2, 4, 8}})
    ->ArgNames({"resolution", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RunString)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RunStringPreview)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_Baseline)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();

}  // namespace
}  // namespace sparkburn
