#pragma once
// The run's ports: what a processing run reads (the parameter fields, the tab control, the
// source picture) and what it writes to (the preview, the output pane, the event pump and
// progress). The window, the command line and the tests reach the burn-planning core only
// through these small interfaces; every stage sits above them. Standard types only: the core
// builds without the toolkit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "colours.h"

namespace sparkburn {

enum class ParameterField { Resolution, Burn, Spot, Density };

// The four one-line parameter fields (Edit_resolution, Edit_burn, Edit_Spot, Edit_Density).
// Texts are UTF-8.
class ParameterFields {
public:
    virtual ~ParameterFields() = default;
    virtual std::string text(ParameterField field) const = 0;
    virtual void setText(ParameterField field, const std::string& text) = 0;
};

// The source picture (the picture of Image1), as the run reads it: which pixels are black
// (RGB(0,0,0), whatever else the picture holds). A picture that is not a bitmap (an icon or a
// metafile) has a size but throws on the first pixel read.
class SourcePicture {
public:
    virtual ~SourcePicture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Row y, 0 <= y < height(), as (width() + 63) / 64 words: bit x % 64 of word x / 64 is set
    // where pixel x is black, and the bits past the width are 0. Valid while the picture lives;
    // safe to call from several threads at once.
    virtual const std::uint64_t* blackRow(int y) const = 0;
};

// The preview canvas (the raster of Image2). Everything is clipped to the raster.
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
    // True for a canvas that keeps nothing it is given (a run with no preview to show): a run
    // may then leave out the drawing calls of its stages, which would change nothing.
    virtual bool isNull() const { return false; }
    // True for a canvas that takes the sparks' discs even when it keeps nothing else: the
    // command line measures the area they cover without drawing the rest.
    virtual bool takesDiscs() const { return !isNull(); }
    // The bytes the canvas will need to keep `discs` more discs (not to draw them), which a run
    // checks with the program's before it emits; 0 for a canvas that keeps none.
    virtual std::uint64_t bytesToKeep(std::uint64_t discs) const {
        (void)discs;
        return 0;
    }
    // Told once before emission how many discs it will draw, so that a canvas that keeps them
    // makes room for all at once. Throws std::bad_alloc.
    virtual void expectDiscs(std::uint64_t discs) { (void)discs; }
};

// Whole lines, each followed by the line end of the pane it is for (OutputPane::lineEnd).
struct LineBlock {
    std::unique_ptr<char[]> text;
    std::size_t size = 0;  // the bytes of text used, from the start
};

// The output pane (the lines of Memo1). A line carries no line end.
class OutputPane {
public:
    virtual ~OutputPane() = default;
    virtual void clear() = 0;
    virtual void appendLine(std::string_view line) = 0;
    // The line end after each line of a block given to appendLines.
    virtual std::string_view lineEnd() const { return "\n"; }
    // True for a pane that keeps a block of lines as it is given, without copying it.
    virtual bool keepsBlocks() const { return false; }
    // True for a pane that passes each block on as it gets it and lets it go (the program
    // written out while it is made): a run may then give it smaller blocks, fewer at a time.
    virtual bool passesBlocksOn() const { return false; }
    // Appends the lines of `block` in order; by default each through appendLine.
    virtual void appendLines(LineBlock block);
    // The bytes the pane will need to take `lines` more lines of `characters` in all (line ends
    // not counted), `blocks` of them given as blocks of lines and the rest line by line, which a
    // run checks against its memory before it writes them (the allocator's slack on the blocks
    // aside, which the run counts itself); 0 for a pane that keeps nothing or whose cost is not
    // to be checked.
    virtual std::uint64_t bytesToHold(std::uint64_t lines, std::uint64_t characters,
                                      std::uint64_t blocks) const {
        (void)lines;
        (void)characters;
        (void)blocks;
        return 0;
    }
};

// The tab control TabControl1.
class TabSelection {
public:
    virtual ~TabSelection() = default;
    virtual int indexOfTab(const std::string& text) const = 0;  // -1 when absent
    virtual void setSelectedIndex(int index) = 0;
    // Runs the tab control's change handler directly, so the selected tab's view is shown.
    virtual void showSelectedTab() = 0;
};

// Lets the window handle pending events at the run's pauses. Called very often (after every
// removal of thinning), so an implementation should return at once when it has just run.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void processEvents() = 0;
    // True for a pump that never has anything to handle (no window), asked once per stage:
    // a run without progress then leaves out the pauses of its innermost loops.
    virtual bool idle() const { return false; }
};

// Where a run reports how far it has got; called at the same pauses as the event pump.
// Planning: a cover plan choosing its sparks.
enum class RunStage { Sampling, Thinning, Emission, Planning };

// "Sampling", "Thinning", "Emission" or "Planning", as progress shows it.
const char* RunStageName(RunStage stage);

class RunProgress {
public:
    virtual ~RunProgress() = default;
    virtual void progress(RunStage stage, std::int64_t done, std::int64_t total) = 0;
};

class MachineTimeEstimator;
class ProgramDialect;
class Workers;

// What the stages of a run write to, and the pauses at which the window handles its events.
struct RunOutputs {
    PreviewCanvas& preview;
    OutputPane& pane;
    EventPump& events;
    RunProgress* progress = nullptr;  // optional
    // optional: the program's moves as they are written, for the machine time
    MachineTimeEstimator* clock = nullptr;
    Workers* workers = nullptr;               // optional: threads the stages may spread over
    const ProgramDialect* dialect = nullptr;  // optional: the controller the program is for

    // The dialect the program is written in: the window's unless one is given.
    const ProgramDialect& programDialect() const;

    // Whether the stages' drawing shows anywhere; asked once per stage or row, not per pixel.
    bool drawing() const { return !preview.isNull(); }

    // Whether a pause does anything at all; asked once per stage, not per pause.
    bool pausing() const { return progress != nullptr || !events.idle(); }

    // The threads a stage may spread its work over, or null for the calling thread alone: a
    // pump that has events to handle keeps the run on one thread with its pauses. Progress, if
    // any, is then reported from the calling thread between its tasks.
    Workers* parallel() const;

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
