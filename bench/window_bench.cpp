// The Process command in the window on the example board (100 x 160 mm at 600 dpi) at
// resolution 20 (and 40), spot 400, burn 300, density 3, offscreen:
//  - its time, press to last line, against the same run into a discarding pane: headless (the
//    window's picture, a preview raster drawn as the window draws it, no pauses), and with the
//    window's fields, tabs, pauses and repaints;
//  - the longest time the window does not handle events during the run (a 0 ms timer fires at
//    every real pump; the gaps between its firings, and from the start and to the end);
//  - the window's resident memory after the run, against the picture, the program and 32 MiB;
//  - Memo1 taking in the whole program, and QPlainTextEdit doing the same for comparison;
//  - afterwards: a repaint of the full pane, scrolling it to its end and back, Ctrl+A, copying
//    the whole program, typing one character in its middle;
//  - pasting the whole program at resolution 40 (52 MB) at the end of the pane that holds it:
//    the longest time the window does not handle events, and the memory it takes.
// SPARKBURN_SCREENSHOT=<file.png> saves the window as it looks after the last run.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clirun.h"
#include "errorreporter.h"
#include "eventpump.h"
#include "filechooser.h"
#include "headlesstabs.h"
#include "memopane.h"
#include "nullports.h"
#include "picturefile.h"
#include "planepicture.h"
#include "processingrun.h"
#include "programmemo.h"
#include "rastercanvas.h"
#include "textfields.h"
#include "tform1.h"
#include "windowports.h"

namespace sparkburn {
namespace {

using Clock = std::chrono::steady_clock;

const QString kBoard = QStringLiteral(SPARKBURN_SOURCE_DIR "/examples/board.bmp");

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

double StatusMegabytes(const char* wanted) {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        double kilobytes = 0;
        if (key == wanted && status >> kilobytes) return kilobytes / 1024;
    }
    return 0;
}

double ResidentMegabytes() { return StatusMegabytes("VmRSS:"); }

// The peak of resident memory from here on (VmHWM after a reset of it).
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakResidentMegabytes() { return StatusMegabytes("VmHWM:"); }

class QuietReporter final : public ErrorReporter {
public:
    void report(const QString& text) override { last = text; }
    QString last;
};

class BoardChooser final : public FileChooser {
public:
    std::optional<QString> chooseFile() override { return kBoard; }
};

// A shown window at its designed size with the example board open and the fields set.
struct Window {
    explicit Window(int resolution = 20) {
        form = std::make_unique<TForm1>(
            FormServices{folder.filePath("pref.ini"), &reporter, &chooser});
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
        action("Action_Open_Image").trigger();
        field("Edit_resolution").setText(QString::number(resolution));
        field("Edit_burn").setText("300");
        field("Edit_Spot").setText("400");
        field("Edit_Density").setText("3");
        QApplication::processEvents();
    }
    QAction& action(const char* name) const { return *form->findChild<QAction*>(name); }
    QLineEdit& field(const char* name) const { return *form->findChild<QLineEdit*>(name); }
    ProgramMemo& memo() const { return *form->findChild<ProgramMemo*>("Memo1"); }

    QTemporaryDir folder;
    QuietReporter reporter;
    BoardChooser chooser;
    std::unique_ptr<TForm1> form;
};

std::string CliProgram(int resolution = 20) {
    std::ostringstream out;
    std::ostringstream err;
    const QStringList arguments = {"--resolution", QString::number(resolution),
                                   "--burn",       "300",
                                   "--spot",       "400",
                                   "--density",    "3",
                                   "--lf",         kBoard};
    if (RunCommandLine(arguments, out, err) != kExitOk) std::abort();
    return out.str();
}

// The run the window makes, into a pane that keeps nothing: the same picture, a preview
// raster of the window's preview size drawn the same way, no pauses.
double DiscardingRunMs(int resolution, QSize previewSize) {
    static const PlanePicture board(LoadPictureFile(kBoard));
    QImage raster(previewSize, QImage::Format_RGB32);
    raster.fill(Qt::white);
    const Clock::time_point start = Clock::now();
    RasterCanvas canvas(raster);
    TextFields fields(std::to_string(resolution), "300", "400", "3");
    HeadlessTabs tabs;
    NoEvents events;
    DiscardPane pane;
    RunPlan plan = HeadlessPlan();
    plan.preview = plan.discs = true;  // drawn as the window draws it
    RunProcessing(RunPorts{fields, tabs, board, {canvas, pane, events}}, plan);
    benchmark::DoNotOptimize(pane.bytes());
    return Milliseconds(Clock::now() - start);
}

// The longest stretch without a real pump while `run` runs.
struct Responsiveness {
    Clock::duration longestGap{};
    int pumps = 0;
};

Responsiveness RunWatched(QAction& make) {
    Responsiveness seen;
    Clock::time_point last = Clock::now();
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        seen.longestGap = std::max(seen.longestGap, now - last);
        last = now;
        ++seen.pumps;
    });
    beat.start();
    make.trigger();
    seen.longestGap = std::max(seen.longestGap, Clock::now() - last);
    return seen;
}

// The window's run with the window's own pauses and repaints, its fields and tabs, into a pane
// that keeps nothing: Process without Memo1's share.
double WindowRunIntoDiscardingPaneMs(const Window& window) {
    static const PlanePicture board(LoadPictureFile(kBoard));
    QWidget& previewView = *window.form->findChild<QWidget*>("Image2");
    QImage raster(previewView.size(), QImage::Format_RGB32);
    raster.fill(Qt::white);
    const Clock::time_point start = Clock::now();
    RasterCanvas canvas(raster);
    WindowFields fields(window.field("Edit_resolution"), window.field("Edit_burn"),
                        window.field("Edit_Spot"), window.field("Edit_Density"));
    WindowTabs tabs(*window.form->findChild<QTabBar*>(), [] {});
    WindowEventPump events([&previewView] { previewView.update(); });
    DiscardPane pane;
    RunProcessing(RunPorts{fields, tabs, board, {canvas, pane, events}});
    benchmark::DoNotOptimize(pane.bytes());
    return Milliseconds(Clock::now() - start);
}

// Process in the window (press to last line) against the discarding runs, one after the other
// in every iteration, so all see the same phase of the machine.
void BM_ProcessInWindowAgainstDiscardingRun(benchmark::State& state) {
    const int resolution = static_cast<int>(state.range(0));
    Window window(resolution);
    const QString program = QString::fromStdString(CliProgram(resolution));
    double discardMs = 0, windowDiscardMs = 0, windowMs = 0, gapMs = 0, pumps = 0;
    for (auto _ : state) {
        discardMs +=
            DiscardingRunMs(resolution, window.form->findChild<QWidget*>("Image2")->size());
        windowDiscardMs += WindowRunIntoDiscardingPaneMs(window);

        const Clock::time_point start = Clock::now();
        const Responsiveness seen = RunWatched(window.action("Action_Make"));
        const double inWindow = Milliseconds(Clock::now() - start);
        QApplication::processEvents();
        state.SetIterationTime(inWindow / 1000);
        windowMs += inWindow;
        gapMs = std::max(gapMs, Milliseconds(seen.longestGap));
        pumps += seen.pumps;

        state.PauseTiming();
        const bool same = window.memo().toPlainText() == program;
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError("the pane does not hold the command line's program");
            break;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    const double lines = static_cast<double>(window.memo().lineCount() - 1);
    state.SetComplexityN(static_cast<std::int64_t>(lines));
    state.counters["discard_ms"] = discardMs / runs;
    state.counters["window_ms"] = windowMs / runs;
    state.counters["window_discard_ms"] = windowDiscardMs / runs;
    state.counters["ratio"] = windowMs / discardMs;
    state.counters["ratio_window_discard"] = windowMs / windowDiscardMs;
    state.counters["ns_per_line"] = windowMs / runs / lines * 1e6;
    state.counters["longest_gap_ms"] = gapMs;
    state.counters["pumps"] = pumps / runs;
    state.counters["lines"] = lines;
    if (const char* shot = std::getenv("SPARKBURN_SCREENSHOT")) {
        window.memo().verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        if (!window.form->grab().save(QString::fromLocal8Bit(shot)))
            state.SkipWithError("the screenshot could not be saved");
    }
}
BENCHMARK(BM_ProcessInWindowAgainstDiscardingRun)
    ->Arg(20)
    ->Arg(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The window's resident memory: shown and empty, with the board open, after Process; the
// budget is the growth from the empty window: picture (4 bytes a pixel) + program + 32 MiB.
// Best run alone (--benchmark_filter=Resident), as nothing else has grown the heap then.
void BM_ResidentMemoryOfProcess(benchmark::State& state) {
    QTemporaryDir folder;
    QuietReporter reporter;
    BoardChooser chooser;
    TForm1 form(FormServices{folder.filePath("pref.ini"), &reporter, &chooser});
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    QApplication::processEvents();
    const double emptyMb = ResidentMegabytes();
    form.findChild<QAction*>("Action_Open_Image")->trigger();
    form.findChild<QLineEdit*>("Edit_resolution")->setText(QString::number(state.range(0)));
    form.findChild<QLineEdit*>("Edit_Spot")->setText("400");
    QApplication::processEvents();
    const double openMb = ResidentMegabytes();
    double afterMb = 0;
    for (auto _ : state) {
        form.findChild<QAction*>("Action_Make")->trigger();
        QApplication::processEvents();
        afterMb = ResidentMegabytes();
    }
    const ProgramMemo& memo = *form.findChild<ProgramMemo*>("Memo1");
    const double programMb =
        static_cast<double>(memo.store().byteCount() + memo.lineCount()) / (1 << 20);
    state.counters["rss_empty_mb"] = emptyMb;
    state.counters["rss_open_mb"] = openMb;
    state.counters["rss_after_mb"] = afterMb;
    state.counters["growth_mb"] = afterMb - emptyMb;
    state.counters["budget_mb"] = 2362.0 * 3780 * 4 / (1 << 20) + programMb + 32;
}
BENCHMARK(BM_ResidentMemoryOfProcess)
    ->Arg(20)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Process again with the pane still holding the last program, which the run clears first.
void BM_ProcessAgainInWindow(benchmark::State& state) {
    Window window;
    window.action("Action_Make").trigger();
    QApplication::processEvents();
    double gapMs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const Responsiveness seen = RunWatched(window.action("Action_Make"));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        gapMs = std::max(gapMs, Milliseconds(seen.longestGap));
    }
    state.counters["longest_gap_ms"] = gapMs;
}
BENCHMARK(BM_ProcessAgainInWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

std::vector<std::string> ProgramLines() {
    std::vector<std::string> lines;
    std::istringstream program(CliProgram());
    for (std::string line; std::getline(program, line);) lines.push_back(line);
    return lines;
}

// Memo1 taking in the whole program as a run gives it, and showing it.
void BM_PaneTakesInTheProgram(benchmark::State& state) {
    static const std::vector<std::string> lines = ProgramLines();
    Window window;
    MemoPane pane(window.memo());
    for (auto _ : state) {
        pane.clear();
        for (const std::string& line : lines) pane.appendLine(line);
        pane.show();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_PaneTakesInTheProgram)->Unit(benchmark::kMillisecond);

// The same program into a QPlainTextEdit of the pane's size, in one go.
void BM_PlainTextEditTakesInTheProgram(benchmark::State& state) {
    const QString program = QString::fromStdString(CliProgram());
    QPlainTextEdit edit;
    edit.resize(185, 474);
    edit.show();
    for (auto _ : state) {
        edit.setPlainText(program);
        QApplication::processEvents();
        state.PauseTiming();
        edit.clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainTextEditTakesInTheProgram)->Unit(benchmark::kMillisecond)->Iterations(2);

// The window after one run, for the pane's own commands; main closes it before the application.
std::unique_ptr<Window>& ProcessedWindow() {
    static std::unique_ptr<Window> window;
    return window;
}

Window& Processed() {
    std::unique_ptr<Window>& window = ProcessedWindow();
    if (!window) {
        window = std::make_unique<Window>();
        window->action("Action_Make").trigger();
        QApplication::processEvents();
        window->memo().setFocus();
        QApplication::setActiveWindow(window->form.get());
        (void)QTest::qWaitForWindowActive(window->form.get());
    }
    return *window;
}

void BM_PaneRepaintsFull(benchmark::State& state) {
    ProgramMemo& memo = Processed().memo();
    memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum() / 2);
    for (auto _ : state) memo.viewport()->repaint();
}
BENCHMARK(BM_PaneRepaintsFull)->Unit(benchmark::kMillisecond);

void BM_PaneScrollsToTheEndAndBack(benchmark::State& state) {
    QScrollBar& bar = *Processed().memo().verticalScrollBar();
    for (auto _ : state) {
        bar.setValue(bar.maximum());
        QApplication::processEvents();
        bar.setValue(0);
        QApplication::processEvents();
    }
    state.counters["scroll_range"] = bar.maximum();
}
BENCHMARK(BM_PaneScrollsToTheEndAndBack)->Unit(benchmark::kMillisecond);

void BM_PaneTakesCtrlA(benchmark::State& state) {
    ProgramMemo& memo = Processed().memo();
    for (auto _ : state) {
        memo.setSelection({}, {});
        QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
        QApplication::processEvents();
        if (!memo.hasSelection()) state.SkipWithError("Ctrl+A selected nothing");
    }
}
BENCHMARK(BM_PaneTakesCtrlA)->Unit(benchmark::kMillisecond);

void BM_PaneCopiesTheWholeProgram(benchmark::State& state) {
    ProgramMemo& memo = Processed().memo();
    memo.selectAll();
    qsizetype copied = 0;
    for (auto _ : state) {
        memo.copy();
        copied = QGuiApplication::clipboard()->text().size();
    }
    state.counters["copied_chars"] = static_cast<double>(copied);
}
BENCHMARK(BM_PaneCopiesTheWholeProgram)->Unit(benchmark::kMillisecond);

// One key typed in the middle of the full pane, and the repaint after it.
void BM_PaneTypesInTheMiddle(benchmark::State& state) {
    ProgramMemo& memo = Processed().memo();
    const TextPos middle{memo.lineCount() / 2, 3};
    for (auto _ : state) {
        memo.setSelection(middle, middle);
        QTest::keyClick(&memo, Qt::Key_X);
        QApplication::processEvents();
    }
    state.counters["lines"] = static_cast<double>(memo.lineCount());
}
BENCHMARK(BM_PaneTypesInTheMiddle)->Unit(benchmark::kMillisecond);

// Ctrl+V of the whole program at resolution 40 (CR LF, as copied from the pane) at the end of
// the pane that holds it, as a key the window gets among its other events: the longest gap
// between two firings of a 0 ms timer from the key to a second after it, and the resident
// memory the pane takes, now and at its peak, against the pasted text (UTF-8 bytes).
void BM_PaneTakesALargePaste(benchmark::State& state) {
    const std::string program = CliProgram(40);
    const auto lines = static_cast<std::size_t>(std::count(program.begin(), program.end(), '\n'));
    const QString text =
        QString::fromStdString(program).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const double textMb = static_cast<double>(program.size() + lines) / (1 << 20);
    double gapMs = 0, growthMb = 0, peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(40);
        window->action("Action_Make").trigger();
        QApplication::processEvents();
        ProgramMemo& memo = window->memo();
        QApplication::setActiveWindow(window->form.get());
        memo.setFocus();
        QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(text);
        QApplication::processEvents();
        const std::size_t linesBefore = memo.lineCount();
        const double residentMb = ResidentMegabytes();
        ResetPeakResident();
        state.ResumeTiming();

        Clock::time_point last = Clock::now();
        Clock::duration longest{};
        QTimer beat;
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, now - last);
            last = now;
        });
        beat.start();
        QCoreApplication::postEvent(
            &memo, new QKeyEvent(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier));
        QCoreApplication::postEvent(
            &memo, new QKeyEvent(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier));
        QTest::qWait(1000);
        beat.stop();

        state.PauseTiming();
        gapMs = std::max(gapMs, Milliseconds(longest));
        growthMb = ResidentMegabytes() - residentMb;
        peakMb = PeakResidentMegabytes() - residentMb;
        if (memo.lineCount() != linesBefore + lines)
            state.SkipWithError("the pane does not hold the pasted program");
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = gapMs;
    state.counters["text_mb"] = textMb;
    state.counters["growth_mb"] = growthMb;
    state.counters["peak_growth_mb"] = peakMb;
    state.counters["peak_per_text"] = peakMb / textMb;
}
BENCHMARK(BM_PaneTakesALargePaste)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sparkburn

// The application and every window end here, before the program's static objects: a static
// QApplication was destroyed among the exit handlers, after Qt's own global of input devices,
// and the pointing device it then deleted crashed unregistering itself.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    sparkburn::ProcessedWindow().reset();
    benchmark::Shutdown();
    return 0;
}
