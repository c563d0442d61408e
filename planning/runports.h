#pragma once
// The run's ports: what a processing run reads (the parameter fields, the tab control, the
// source picture) and what it writes to (the preview, the output pane, the event pump and
// progress). The window, the command line and the tests reach the burn-planning core only
// through these small interfaces; every stage sits above them. They only read and write: how a
// run uses them (whether it draws, pauses, spreads over threads, gives blocks of lines) is its
// plan (runplan.h). Standard types only: the core builds without the toolkit.
//
// A run is started on one thread, the calling thread; each port says which of its methods may
// be called from others (only a run with workers and no window uses any).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "colours.h"

namespace sparkburn {

enum class ParameterField { Resolution, Burn, Spot, Density };

// The four one-line parameter fields (Edit_resolution, Edit_burn, Edit_Spot, Edit_Density).
// Texts are UTF-8. Threads: the calling thread only.
class ParameterFields {
public:
    virtual ~ParameterFields() = default;
    virtual std::string text(ParameterField field) const = 0;
    virtual void setText(ParameterField field, const std::string& text) = 0;
};

// The source picture (the picture of Image1), as the run reads it: which pixels are black
// (RGB(0,0,0), whatever else the picture holds). A picture that is not a bitmap (an icon or a
// metafile) has a size but throws on the first pixel read.
// Threads: every method may be called from any thread, several at once (sampling's parts, the
// cover plan, the burned area), while the picture lives.
class SourcePicture {
public:
    virtual ~SourcePicture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Row y, 0 <= y < height(), as (width() + 63) / 64 words: bit x % 64 of word x / 64 is set
    // where pixel x is black, and the bits past the width are 0. Valid while the picture lives.
    virtual const std::uint64_t* blackRow(int y) const = 0;
};

// The preview canvas (the raster of Image2). Everything is clipped to the raster. Whether a run
// draws on it at all is the run's plan (RunPlan::preview, RunPlan::discs).
// Threads: one call at a time. ellipse() may come from another thread than the one that started
// the run: on threads, one task draws every disc in order on whichever thread runs it, while
// the calling thread makes no call. Every other method from the calling thread only.
class PreviewCanvas {
public:
    virtual ~PreviewCanvas() = default;
    virtual void setBrush(Rgb colour) = 0;
    // Fills [left, right) x [top, bottom) with the brush colour.
    virtual void fillRect(int left, int top, int right, int bottom) = 0;
    virtual void setPixel(int x, int y, Rgb colour) = 0;
    // A filled ellipse inscribed in the box [left, right) x [top, bottom): brush inside, the
    // default pen (black, one pixel, solid) on its outline.
    virtual void ellipse(int left, int top, int right, int bottom) = 0;
};

// Whole lines, each followed by the line end of the pane it is for (OutputPane::lineEnd).
struct LineBlock {
    std::unique_ptr<char[]> text;
    std::size_t size = 0;  // the bytes of text used, from the start
};

// The output pane (the lines of Memo1). A line carries no line end. What the pane does with a
// block, and what holding the program costs it, is the run's plan (RunPlan::paneBlocks,
// RunPlan::programBytes).
// Threads: one call at a time. appendLines() may come from any thread during threaded emission,
// from the one that gives the next band on, in the bands' order, each after the one before;
// every other method from the calling thread only.
class OutputPane {
public:
    virtual ~OutputPane() = default;
    virtual void clear() = 0;
    virtual void appendLine(std::string_view line) = 0;
    // The line end after each line of a block given to appendLines.
    virtual std::string_view lineEnd() const { return "\n"; }
    // Appends the lines of `block` in order; by default each through appendLine.
    virtual void appendLines(LineBlock block);
};

// The tab control TabControl1.
// Threads: the calling thread only.
class TabSelection {
public:
    virtual ~TabSelection() = default;
    virtual int indexOfTab(const std::string& text) const = 0;  // -1 when absent
    virtual void setSelectedIndex(int index) = 0;
    // Runs the tab control's change handler directly, so the selected tab's view is shown.
    virtual void showSelectedTab() = 0;
};

// Lets the window handle pending events at the run's pauses. Called very often (after every
// removal of thinning), so an implementation should return at once when it has just run. A run
// without a window (RunPlan::window) leaves out the pauses of its innermost loops.
// Threads: the calling thread only (RunOutputs::pause, Workers' `between`).
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void processEvents() = 0;
};

// Where a run reports how far it has got; called at the same pauses as the event pump.
// Planning: a cover plan choosing its sparks.
enum class RunStage { Sampling, Thinning, Emission, Planning };

// "Sampling", "Thinning", "Emission" or "Planning", as progress shows it.
const char* RunStageName(RunStage stage);

// Threads: the calling thread only, at the same pauses as the event pump.
class RunProgress {
public:
    virtual ~RunProgress() = default;
    virtual void progress(RunStage stage, std::int64_t done, std::int64_t total) = 0;
};

class MachineTimeEstimator;
class ProgramDialect;

// What the stages of a run write to, and the pauses at which the window handles its events.
// How they use them is the run's plan (runplan.h).
struct RunOutputs {
    PreviewCanvas& preview;
    OutputPane& pane;
    EventPump& events;
    RunProgress* progress = nullptr;  // optional
    // optional: takes the program's moves as they are written, for the machine time; on threads
    // its replay() comes from the thread that gives a band on, as the pane's appendLines() does
    MachineTimeEstimator* clock = nullptr;
    const ProgramDialect* dialect = nullptr;  // optional: the controller the program is for

    // The dialect the program is written in: the window's unless one is given.
    const ProgramDialect& programDialect() const;

    // Lets the window handle its events, then reports how far `stage` has got. Called after
    // every sampled and emitted row and after every thinning removal, so it stays this small.
    void pause(RunStage stage, std::int64_t done, std::int64_t total) const {
        events.processEvents();
        if (progress) progress->progress(stage, done, total);
    }
};

// Everything a processing run reads and writes.
struct RunPorts {
    ParameterFields& fields;
    TabSelection& tabs;
    const SourcePicture& source;
    RunOutputs outputs;
};

}  // namespace sparkburn
