#pragma once
// The G-code program: its header, one block of three lines per spark with the spark's disc on
// the preview, and the closing line that counts the sparks.

#include <cstdint>

#include "boardio.h"
#include "jobparameters.h"
#include "pixeltable.h"
#include "runwindow.h"
#include "sparkmap.h"

namespace sparkburn {

// Appends "G21", "G90", "G92 X0 Y0 Z10", "G1 Z11" and sets the Z level (mm) to 10.0.
void WriteHeader(OutputPane& output, double& zLevel);

// For every set point, row by row from the top and left to right within a row: a move to it
// at feed 4800, a plunge to the Z level lowered by Burn millionths of a millimetre, a lift
// 0.5 mm above that level, and a disc of `radius` pixels on the preview (in the brush the run
// set). Pauses after every grid row. `zLevel` is a double, lowered in extended precision.
void EmitSparks(const TSparkMap& map, const TJobParameters& parameters, std::int32_t radius,
                const PixelTable& pixelOf, double& zLevel, const RunWindow& window);

// What EmitSparks and MarkSparks will write for `sparks` sparks on a grid of `columns` x `rows`
// at `resolution`: the lines, and at most this many characters in all, line ends left out.
struct ProgramSize {
    std::uint64_t lines = 0;
    std::uint64_t characters = 0;
};
ProgramSize ProgramSizeFor(std::int64_t sparks, std::int32_t columns, std::int32_t rows,
                           std::int32_t resolution);

// Paints every set point's centre pixel red, appends ";Искр: <count>" and returns the count.
std::int64_t MarkSparks(const TSparkMap& map, const PixelTable& pixelOf, const RunWindow& window);

}  // namespace sparkburn
