#pragma once
// Spot-fit sampling: a grid point is a spark candidate when a round spot centred on it lies on
// black, probed at its centre and at eight points of its rim.

#include <cstdint>

#include "grid.h"
#include "runplan.h"
#include "runports.h"

namespace sparkburn {

// The diagonal probes' offset along each axis for a spot radius in pixels:
// RoundHalfEven(radius x cos(pi/4)) in extended precision (7 gives 5, 5 gives 4, 1 gives 1).
std::int32_t DiagonalProbe(std::int32_t radius);

// Whether the spot of `radius` pixels centred on source pixel (x, y) lies on black. Only
// RGB(0,0,0) is black, and a centre outside the picture never is. A probe is read only while
// its strict guard holds (x > radius for the left one, x < width - radius for the right, and so
// on), so near the border the test looks inwards only. Reads `source` alone, pixel by pixel;
// SampleSparkMap gives the same answers much faster.
bool SpotFits(const SourcePicture& source, std::int32_t x, std::int32_t y, std::int32_t radius);

// The bytes SampleSparkMap allocates on a picture `width` pixels wide, spread over `jobs` threads:
// a fitting row of its own for each (FitRow::bytes in sampling.cpp), the allocator's slack counted.
std::uint64_t SamplingBytes(int width, int jobs);

// Stores SpotFits(PixelOf(column), PixelOf(row), radius) into every point of the grid's map
// (whatever it held), sets the preview pixel of every fitting point to red and pauses after
// each grid row. With plan.parallel(), parts of the grid's rows are sampled on its threads and
// the marks are drawn afterwards, in the same order. Rows of the picture are fetched only when a
// pixel of theirs is about to be read, so an empty grid never touches `source`.
void SampleSparkMap(const SourcePicture& source, std::int32_t radius, Grid& grid,
                    const RunOutputs& outputs, const RunPlan& plan = RunPlan());

}  // namespace sparkburn
