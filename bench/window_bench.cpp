// The Process command in the window on the example board (100 x 160 mm at 600 dpi) at
// resolution 20, spot 400, burn 300, density 3, offscreen:
//  - its time against sparkburn-cli's in-process run plus the time Memo1 alone needs to take
//    the same program in one go (setPlainText and the repaint after it);
//  - the longest time the window does not handle events during the run (a 0 ms timer fires at
//    every real pump; the gaps between its firings, and from the start and to the end);
//  - afterwards: scrolling the pane to its end, Ctrl+A in the pane, copying the whole program.
// SPARKBURN_SCREENSHOT=<file.png> saves the window as it looks after the last run.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "clirun.h"
#include "errorreporter.h"
#include "filechooser.h"
#include "tform1.h"

namespace sparkburn {
namespace {

using Clock = std::chrono::steady_clock;

const QString kBoard = QStringLiteral(SPARKBURN_SOURCE_DIR "/examples/board.bmp");

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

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
    Window() {
        form = std::make_unique<TForm1>(
            FormServices{folder.filePath("pref.ini"), &reporter, &chooser});
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
        action("Action_Open_Image").trigger();
        field("Edit_resolution").setText("20");
        field("Edit_burn").setText("300");
        field("Edit_Spot").setText("400");
        field("Edit_Density").setText("3");
        QApplication::processEvents();
    }
    QAction& action(const char* name) const { return *form->findChild<QAction*>(name); }
    QLineEdit& field(const char* name) const { return *form->findChild<QLineEdit*>(name); }
    QPlainTextEdit& memo() const { return *form->findChild<QPlainTextEdit*>("Memo1"); }

    QTemporaryDir folder;
    QuietReporter reporter;
    BoardChooser chooser;
    std::unique_ptr<TForm1> form;
};

std::string CliProgram() {
    std::ostringstream out;
    std::ostringstream err;
    const QStringList arguments = {"--resolution", "20",        "--burn", "300", "--spot",
                                   "400",          "--density", "3",      kBoard};
    if (RunCommandLine(arguments, out, err) != kExitOk) std::abort();
    return out.str();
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

void BM_ProcessInWindowAgainstCliAndMemo(benchmark::State& state) {
    Window window;
    const std::string cliText = CliProgram();
    QString memoText = QString::fromStdString(cliText);
    memoText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    double cliMs = 0, memoMs = 0, windowMs = 0, gapMs = 0, pumps = 0, lines = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(CliProgram());
        const double cli = Milliseconds(Clock::now() - start);

        start = Clock::now();
        window.memo().setPlainText(memoText);
        QApplication::processEvents();
        const double memo = Milliseconds(Clock::now() - start);
        window.memo().clear();
        QApplication::processEvents();

        start = Clock::now();
        const Responsiveness seen = RunWatched(window.action("Action_Make"));
        const double inWindow = Milliseconds(Clock::now() - start);
        QApplication::processEvents();
        if (window.memo().toPlainText().size() != memoText.size())
            state.SkipWithError("the pane does not hold the command line's program");
        lines = window.memo().document()->blockCount() - 1;
        state.SetIterationTime(inWindow / 1000);
        cliMs += cli;
        memoMs += memo;
        windowMs += inWindow;
        gapMs = std::max(gapMs, Milliseconds(seen.longestGap));
        pumps += seen.pumps;

        state.PauseTiming();
        window.memo().clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["cli_ms"] = cliMs / runs;
    state.counters["memo_ms"] = memoMs / runs;
    state.counters["window_ms"] = windowMs / runs;
    state.counters["ratio"] = windowMs / (cliMs + memoMs);
    state.counters["longest_gap_ms"] = gapMs;
    state.counters["pumps"] = pumps / runs;
    state.counters["lines"] = lines;

    if (const char* shot = std::getenv("SPARKBURN_SCREENSHOT")) {
        window.action("Action_Make").trigger();
        QApplication::processEvents();
        window.memo().verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        if (!window.form->grab().save(QString::fromLocal8Bit(shot)))
            state.SkipWithError("the screenshot could not be saved");
    }
}
BENCHMARK(BM_ProcessInWindowAgainstCliAndMemo)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
    QPlainTextEdit& memo = Processed().memo();
    for (auto _ : state) {
        memo.moveCursor(QTextCursor::Start);
        QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
        QApplication::processEvents();
        if (!memo.textCursor().hasSelection()) state.SkipWithError("Ctrl+A selected nothing");
    }
}
BENCHMARK(BM_PaneTakesCtrlA)->Unit(benchmark::kMillisecond);

void BM_PaneCopiesTheWholeProgram(benchmark::State& state) {
    QPlainTextEdit& memo = Processed().memo();
    memo.selectAll();
    qsizetype copied = 0;
    for (auto _ : state) {
        memo.copy();
        copied = QGuiApplication::clipboard()->text().size();
    }
    state.counters["copied_chars"] = static_cast<double>(copied);
}
BENCHMARK(BM_PaneCopiesTheWholeProgram)->Unit(benchmark::kMillisecond);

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
