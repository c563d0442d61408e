#pragma once
// The G-code program: its header, one block of three lines per spark with the spark's disc on
// the preview, and the closing line that counts the sparks.

#include <cstdint>
#include <vector>

#include "grid.h"
#include "machineclock.h"
#include "programdialect.h"
#include "runports.h"

namespace sparkburn {

// The Z level (mm) the header declares and the first plunge starts from.
inline constexpr double kHeaderZLevel = 10.0;

// Appends "G21", "G90", "G92 X0 Y0 Z10" and the dialect's lift ("G1 Z11"), then the operator's
// start lines.
void WriteHeader(OutputPane& pane, const ProgramDialect& dialect = ProgramDialect());
// The header's moves on a clock: G92 to (0, 0, 10), then G1 to Z 11, before any feed unless the
// dialect's lift gives one.
void ClockHeader(MachineClock& clock, const ProgramDialect& dialect = ProgramDialect());

// The plunge and the lift of each spark, and the program's running Z level they go to. The
// level is a double, as the program keeps it, starting at kHeaderZLevel; each spark lowers it
// by `burn` millionths of a millimetre, the step and the difference formed in extended
// precision (a negative burn raises it).
class PlungeWriter {
public:
    // The Z words in FormatFixed's `precision` (the dialect's).
    explicit PlungeWriter(std::int32_t burn, int precision = kWindowPrecision)
        : m_step(Step(burn)), m_precision(precision) {}
    PlungeWriter(const PlungeWriter&) = delete;
    PlungeWriter& operator=(const PlungeWriter&) = delete;

    // Lowers the level, then appends "G1 Z<level> F100" and "G1 Z<level + 0.5> F100", the sum
    // formed in extended precision and not kept; both moves, at feed 100, on `clock` if given.
    void write(OutputPane& pane, MachineClock* clock = nullptr);
    double level() const { return m_level; }

    // The step of `burn` and the level one spark below `level`: the one formula of the chain,
    // which every writer of the program's levels follows.
    static long double Step(std::int32_t burn) { return static_cast<long double>(burn) / 1000000; }
    static double Lowered(double level, long double step) {
        return static_cast<double>(static_cast<long double>(level) - step);
    }

private:
    long double m_step;
    int m_precision;
    double m_level = kHeaderZLevel;
};

// For every set point of the grid, row by row from the top and left to right within a row: a
// move to it at feed 4800 with the X and Y words at `resolution`, a plunge and a lift
// (PlungeWriter at `burn`), every number in the outputs' dialect, and a disc of `radius` pixels on the preview (in the brush the run
// set). The outputs' clock, if any, takes every move. Where the outputs have threads
// (RunOutputs::parallel), bands of rows are written on all of them, each into a block of lines
// of its own, and the calling thread gives the blocks, the moves and the discs on in the order
// above; a pane that keeps blocks gets them too when nothing waits for events. Otherwise the
// lines go to the pane one by one, with a pause after every grid row.
void EmitSparks(const Grid& grid, std::int32_t resolution, std::int32_t burn, std::int32_t radius,
                const RunOutputs& outputs);

// What EmitSparks and MarkSparks will write for the sparks of a grid whose rows hold
// `rowSparks` sparks each, `columns` wide, at `resolution` and `burn`, into these outputs (on
// the jobs their workers have now): the lines, and at most this many characters in all (line
// ends left out); how many of them come as blocks of lines, the bytes of the largest block and
// the most blocks alive at once (written and not yet let go by the pane: for a pane that passes
// them on, the window of the bands in hand, otherwise all); and the bytes emission holds of its
// own meanwhile, beyond the text of every column's X word (the blocks in its hands among them,
// and the allocator's slack on every block alive at once).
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
                           std::int32_t resolution, std::int32_t burn, const RunOutputs& outputs);

// The sparks of every row of the map, counted on the threads if given.
std::vector<std::int64_t> RowSparks(const TSparkMap& map, Workers* workers);

// The set points of the map, counted on the threads if given.
std::int64_t CountSparks(const TSparkMap& map, Workers* workers);

// The program's closing lines: the operator's end lines, the dialect's count line
// (";Искр: <count>") and its closing lines.
void WriteClosingLines(OutputPane& pane, std::int64_t count,
                       const ProgramDialect& dialect = ProgramDialect());

// Paints every set point's centre pixel red, appends the closing lines (WriteClosingLines)
// and returns the count.
std::int64_t MarkSparks(const Grid& grid, const RunOutputs& outputs);

}  // namespace sparkburn
