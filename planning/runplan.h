#pragma once
// How a run goes, decided once by the front end when it starts the run and read by every stage:
// whether the stages draw the preview and the discs, whether they pause for a window's events,
// how the program leaves emission for the pane, the threads they may spread over, and the memory
// the run may take, with what its buffers hold. Each buffer's figure comes from a static bytes()
// beside its own type (Grid, sampling's and thinning's rows, emission's column texts), so the
// budget copies no layout. The ports (runports.h) only read and write.

#include <cstdint>
#include <functional>
#include <limits>

namespace sparkburn {

class Workers;
struct RunOutputs;

// What the pane does with a block of lines given to OutputPane::appendLines.
enum class PaneBlocks {
    Copied,    // takes its lines one by one, each copied (the default appendLines)
    Kept,      // keeps the block as it is, without copying it, to the end of the run
    PassedOn,  // passes the block on as it comes and lets it go (the program written out while
               // it is made)
};

// How the program's lines leave emission for the pane.
enum class ProgramFlow {
    LineByLine,    // one appendLine a line, a pause after every grid row: the window's run
    CopiedBlocks,  // bands of rows written into blocks on the threads, which the pane copies
    KeptBlocks,    // bands of rows written into blocks, which the pane keeps
    PassedBlocks,  // smaller bands, a few in hand at once, which the pane passes on
};

// The bytes the pane needs to take `lines` more lines of `characters` in all (line ends not
// counted), `blocks` of them given as blocks of lines and the rest line by line (the allocator's
// slack on the blocks aside, which the run counts itself).
using ProgramBytes = std::function<std::uint64_t(std::uint64_t lines, std::uint64_t characters,
                                                 std::uint64_t blocks)>;

// A default plan is the window's run: everything drawn, a pause for its events after every row
// and removal, the calling thread alone, the program line by line, no memory limit.
//
// The plan stays as it is for the whole run; only the workers' jobs may fall at a memory check
// (Workers::useJobs), and parallel() and programFlow() follow them.
struct RunPlan {
    // A window waits on the run: the stages pause for its events, and the run stays on the
    // calling thread. Without one (the command line, benchmarks) the stages leave out the pauses
    // of their innermost loops unless progress is reported.
    bool window = true;
    // The preview is looked at: without it the stages leave out every drawing call, which would
    // change nothing.
    bool preview = true;
    // The sparks' discs are drawn (where the preview is, and where a benchmark measures them
    // without the rest of the preview).
    bool discs = true;
    PaneBlocks paneBlocks = PaneBlocks::Copied;
    Workers* workers = nullptr;  // optional: the threads a run without a window spreads over

    // The bytes the run may allocate: its map and the buffers of its stages, and the program as
    // far as programBytes says what holding it costs. A run that would need more stops with
    // "Out of memory": before sampling for the map and the buffers, before emission for the
    // program.
    std::uint64_t memoryLimit = std::numeric_limits<std::uint64_t>::max();
    // What the pane needs to hold the program; none for a pane whose cost is not checked.
    ProgramBytes programBytes;
    std::uint64_t discBytes = 0;  // what the preview keeps for each disc it is given

    // The threads a stage may spread its work over, or null for the calling thread alone (a
    // window, or one job). Progress, if any, is then reported from the calling thread between
    // the tasks.
    Workers* parallel() const;
    // Whether a pause does anything at all: a window's events, or progress. Asked once per
    // stage, not per pause.
    bool pausing(const RunOutputs& outputs) const;
    // How the program leaves emission, for a pane whose line end the writer of blocks takes.
    ProgramFlow programFlow() const;
};

// A run without a window that draws nothing, on `workers` if given, its program's blocks copied
// by the pane: the benchmarks' and tests' run whose preview and pauses nobody looks at.
RunPlan HeadlessPlan(Workers* workers = nullptr);

// The bytes a grid run holds, stage by stage, for a grid of `columns` x `rows` points on a picture
// `width` pixels wide. The map and its pixel table are held to the end; each stage's own
// buffers only while it runs. Every figure is the allocations' own, with the allocator's slack.
struct StageBytes {
    std::uint64_t grid = 0;      // the map and PixelOf of every index (Grid::bytes)
    std::uint64_t sampling = 0;  // each job's fitting row
    std::uint64_t thinning = 0;  // the map as column bits, and their copy where drawn on threads
    std::uint64_t emission = 0;  // the move lines' column texts, with their X values for a clock

    // What the run holds at most before its program: the grid with the largest stage's buffers.
    std::uint64_t beforeProgram() const;
};

struct GridRunSize {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    int pictureWidth = 0;  // pixels
    std::int32_t density = 0;
    bool clocked = false;  // the run's moves go on a clock
};

// What a run of this plan holds, on the jobs its workers have now.
StageBytes StageBytesFor(const GridRunSize& size, const RunPlan& plan);

}  // namespace sparkburn
