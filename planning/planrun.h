#pragma once
// The processing run of a cover plan, and the rest pass that follows a program with a smaller
// spot. Both write the grid program's lines (header, a move, a plunge and a lift per spark, the
// closing count) through the same writers, one thread, so the bytes never depend on the jobs.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "blackplane.h"
#include "coverplan.h"
#include "processingrun.h"
#include "runplan.h"
#include "runports.h"
#include "sparkdisc.h"

namespace sparkburn {

// What a plan's run leaves: the summary, and every spark as written, in the program's order.
struct PlanRun {
    RunSummary summary;
    SparkFrame frame;
    std::vector<WrittenSpark> sparks;
};

struct PlanLimits {
    std::int64_t maxSparks = std::numeric_limits<std::int64_t>::max();
    std::int64_t minGain = 0;  // pixels; 0: DefaultMinGain of the pass's spot
};

// As RunProcessing, with the sparks of PlanCover in the picture's frame (Y = 0 on its bottom
// edge) instead of the grid; the fields' resolution and density are read and shown, unused.
PlanRun RunCoverPlan(const RunPorts& ports, const PlanLimits& limits,
                     const RunPlan& plan = RunPlan());

// What a rest pass is asked for: a spot of `spot` micrometres at `burn`, in `frame` (the first
// program's, so both share the machine's zero), within `limits`.
struct RestJob {
    SparkFrame frame;
    std::int32_t spot = 0;
    std::int32_t burn = 0;
    PlanLimits limits;
};

// A complete second program for `job`, of the black that `burned` leaves.
std::vector<WrittenSpark> RunRestPass(const SourcePicture& source, const BlackPlane& burned,
                                      const RestJob& job, const RunOutputs& outputs,
                                      const RunPlan& plan = RunPlan());

// The header, the sparks in order, each with its disc of `radius` pixels on the preview and its
// centre red, and the closing count. The bytes its memory check counted it to hold.
std::uint64_t WritePlanProgram(const std::vector<WrittenSpark>& sparks, const SparkDisc& disc,
                               std::int32_t burn, std::int32_t radius, const RunOutputs& outputs,
                               const RunPlan& plan);

// The new black pixels a spark of a plan burns at least, unless told otherwise: Spot^2 / 32000
// (about a fourteenth of the disc, 5 pixels at 400 micrometres), at least 1 and at most 10 (from
// 566 micrometres on). Below that a spark costs its machine time for little copper. The cap keeps
// a plan without a budget at least level with the grid at large spots: the last black between
// tracks that a disc of 2 mm or more can still reach comes a few pixels a spark (at 2000 a gain
// of 25 already burns less than the grid's sparks that reach no white).
inline std::int64_t DefaultMinGain(std::int32_t spot) {
    return std::clamp<std::int64_t>(std::int64_t{spot} * spot / 32000, 1, 10);
}

}  // namespace sparkburn
