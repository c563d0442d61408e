#pragma once
// The schedule of emission in bands: the grid's rows cut into bands of about as many sparks
// each, the Z level each band starts from, and the bands written (in turn on the calling
// thread, or at once on the run's threads) and given on in their order.

#include <cstdint>
#include <vector>

#include "grid.h"
#include "programtext.h"
#include "runplan.h"
#include "runports.h"

namespace sparkburn {

class Workers;

// A run of grid rows whose lines are written as one block, its sparks, and the Z level it
// starts from.
struct Band {
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;  // past the last
    std::int64_t sparks = 0;
    double level = kHeaderZLevel;
};

// At most `count` bands of consecutive rows, from the first row to the last, with about as many
// of the rows' sparks (`rowSparks`) each, none without rows.
std::vector<Band> FormBands(const std::vector<std::int64_t>& rowSparks, std::int64_t count);

// How many bands `rows` rows of `sparks` sparks, each at most `sparkBytes` of text, are cut
// into. On `jobs` threads (more than 1): a few per thread, so that uneven rows even out, and for
// a pane that passes its blocks on (`passes`) as many as keep each block near 1 MiB; on one
// thread as many as keep each near 64 MiB (4 MiB for a pane that passes them on). At most
// `rows`.
std::int64_t BandCount(std::int64_t sparks, std::int32_t rows, std::uint64_t sparkBytes, int jobs,
                       bool passes);

// The bands written one after another on the calling thread, each given to the pane as it is
// done and its discs drawn (where the plan draws them), the level going on from band to band; a
// pause after each band.
void EmitBandsInTurn(const BlockWriter& writer, const std::vector<Band>& bands, const Grid& grid,
                     std::int32_t radius, const RunOutputs& outputs, const RunPlan& plan);

// The bands written on all the threads of the plan (RunPlan::parallel, not null), given on in
// their order (their moves to the outputs' clock, their blocks to the pane) by BandHandOver, and
// every disc drawn in order by one task meanwhile; sets each band's level. For a plan whose
// blocks are passed on, a band starts only within a few of the first not given on. A pause
// after each task.
void EmitBandsAtOnce(const BlockWriter& writer, std::vector<Band>& bands, const Grid& grid,
                     std::int32_t radius, const RunOutputs& outputs, const RunPlan& plan);

}  // namespace sparkburn
