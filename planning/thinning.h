#pragma once
// Thinning: removes spark candidates so that along rows, columns and both diagonals a kept
// point is followed by a gap before the next one, while the last point of every run stays.

#include <cstdint>

#include "grid.h"
#include "runports.h"

namespace sparkburn {

// Each pass works on the grid's map as the previous one left it and removes a point only while
// the point beyond it in the pass's direction is set too. Each removal clears the point, paints
// its preview pixel green (the background, wiping the red candidate mark) and pauses. Spacings
// below 2 leave the map unchanged. Where the outputs have threads to spare (parallel()), a
// pass's lines are thinned on all of them, leaving the same map and preview: the calling
// thread paints the removals after the pass and reports progress between its tasks.
void ThinRows(Grid& grid, std::int64_t density, const RunOutputs& outputs);       // along x
void ThinColumns(Grid& grid, std::int64_t density, const RunOutputs& outputs);    // along y
void ThinDiagonals(Grid& grid, std::int64_t spacing, const RunOutputs& outputs);  // x, y growing
void ThinAntiDiagonals(Grid& grid, std::int64_t spacing, const RunOutputs& outputs);  // x falling

// The four passes in order: rows and columns at `density`, the diagonals at
// DiagonalSpacing(density).
void ThinSparkMap(Grid& grid, std::int32_t density, const RunOutputs& outputs);

}  // namespace sparkburn
