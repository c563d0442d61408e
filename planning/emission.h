#pragma once
// Emission: the grid's sparks written as the program's lines (programtext.h), each spark's disc
// on the preview, and the closing line that counts the sparks. The path it takes is
// ChooseEmissionPath's (emissionpath.h); bands of rows follow bandschedule.h.

#include <cstdint>
#include <vector>

#include "grid.h"
#include "programtext.h"
#include "runplan.h"
#include "runports.h"

namespace sparkburn {

// For every set point of the grid, row by row from the top and left to right within a row: a
// move to it at feed 4800 with the X and Y words at `resolution`, a plunge and a lift
// (PlungeWriter at `burn`), every number in the outputs' dialect (SparkLines), and a disc of
// `radius` pixels on the preview (in the brush the run set). The outputs' clock, if any, takes
// every move. Line by line, the lines go to the pane one by one, with a pause after every grid
// row. In bands, the bands' blocks of lines, their moves and the discs reach the outputs in the
// order above: in turn on the calling thread, or, on threads, each block and its moves given on
// by whichever thread BandHandOver lets give the next band, and the discs drawn by one task.
// Which path, and whether the discs are drawn, is the plan's.
void EmitSparks(const Grid& grid, std::int32_t resolution, std::int32_t burn, std::int32_t radius,
                const RunOutputs& outputs, const RunPlan& plan = RunPlan());

// The bytes EmitSparks holds of its own on a grid `columns` wide beside the program's text: the
// start of every column's move line, and with a clock each X word's value (ColumnWords::bytes).
std::uint64_t EmissionBytes(std::int32_t columns, bool clocked);

// What EmitSparks and MarkSparks will write for the sparks of a grid whose rows hold
// `rowSparks` sparks each, `columns` wide, at `resolution` and `burn`, into these outputs by
// this plan (on the jobs its workers have now): the lines, and at most this many characters in
// all (line ends left out); how many of them come as blocks of lines, the bytes of the largest
// block and the most blocks alive at once (written and not yet let go by the pane: for a pane
// that passes them on, the window of the bands in hand, otherwise all); and the bytes emission
// holds of its own meanwhile, beyond the text of every column's X word (the blocks in its hands
// among them, and the allocator's slack on every block alive at once).
struct ProgramSize {
    std::int64_t sparks = 0;
    std::uint64_t lines = 0;
    std::uint64_t characters = 0;
    std::uint64_t blocks = 0;
    std::uint64_t largestBlock = 0;
    std::uint64_t blocksAtOnce = 0;
    std::uint64_t workBytes = 0;
};
ProgramSize ProgramSizeFor(const std::vector<std::int64_t>& rowSparks, std::int32_t columns,
                           std::int32_t resolution, std::int32_t burn, const RunOutputs& outputs,
                           const RunPlan& plan = RunPlan());

// The sparks of every row of the map, counted on the threads if given.
std::vector<std::int64_t> RowSparks(const TSparkMap& map, Workers* workers);

// The set points of the map, counted on the threads if given.
std::int64_t CountSparks(const TSparkMap& map, Workers* workers);

// Paints every set point's centre pixel red, appends the closing lines (WriteClosingLines)
// and returns the count.
std::int64_t MarkSparks(const Grid& grid, const RunOutputs& outputs,
                        const RunPlan& plan = RunPlan());

}  // namespace sparkburn
