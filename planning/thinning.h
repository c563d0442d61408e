#pragma once
// Thinning: removes spark candidates so that along rows, columns and both diagonals a kept
// point is followed by a gap before the next one, while the last point of every run stays.

#include <cstdint>

#include "grid.h"
#include "runplan.h"
#include "runports.h"

namespace sparkburn {

// Each pass works on the grid's map as the previous one left it and removes a point only while
// the point beyond it in the pass's direction is set too. Each removal clears the point, paints
// its preview pixel green (the background, wiping the red candidate mark) and pauses. Spacings
// below 2 leave the map unchanged. Where the plan has threads to spare (parallel()), a
// pass's lines are thinned on all of them, leaving the same map and preview: the calling
// thread paints the removals after the pass and reports progress between its tasks.
void ThinRows(Grid& grid, std::int64_t density, const RunOutputs& outputs,
              const RunPlan& plan = RunPlan());  // along x
void ThinColumns(Grid& grid, std::int64_t density, const RunOutputs& outputs,
                 const RunPlan& plan = RunPlan());  // along y
void ThinDiagonals(Grid& grid, std::int64_t spacing, const RunOutputs& outputs,
                   const RunPlan& plan = RunPlan());  // x, y growing
void ThinAntiDiagonals(Grid& grid, std::int64_t spacing, const RunOutputs& outputs,
                       const RunPlan& plan = RunPlan());  // x falling

// The bytes ThinSparkMap holds on a grid of `columns` x `rows` points: the map as column bits,
// once for all four passes, and where the removals are drawn on threads a copy of them for each
// pass in turn, to paint its removals afterwards; nothing at spacings that leave the map as it is.
std::uint64_t ThinningBytes(std::int32_t columns, std::int32_t rows, std::int32_t density,
                            bool drawnOnThreads);

// The four passes in order: rows and columns at `density`, the diagonals at
// DiagonalSpacing(density).
void ThinSparkMap(Grid& grid, std::int32_t density, const RunOutputs& outputs,
                  const RunPlan& plan = RunPlan());

}  // namespace sparkburn
