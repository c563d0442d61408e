#pragma once
// The cover plan: sparks placed anywhere on the words' own 0.01 mm steps, chosen to burn the
// most black with the fewest sparks, none of them reaching a white pixel.
//
// Candidates lie on a lattice of those steps, a few to a pixel; a candidate is feasible when
// every pixel its disc burns (SparkDisc, around the position exactly as written) is black or
// outside the picture. Among the feasible ones the plan is the greedy maximum coverage: the
// candidate that burns the most black not yet burned, again and again, found with lazily
// updated gains (each candidate waits in a bucket of its last known gain, an upper bound, and
// is looked at again only when its bucket is the highest). The result is in the order chosen:
// the first N of it are the greedy plan of a budget of N.

#include <cstdint>
#include <limits>
#include <vector>

#include "blackplane.h"
#include "runports.h"
#include "sparkdisc.h"

namespace sparkburn {

class RunProgress;
class Workers;

struct CoverSettings {
    std::int32_t spot = 400;  // micrometres, >= 1
    std::int64_t maxSparks = std::numeric_limits<std::int64_t>::max();
    std::int64_t minGain = 1;  // new black pixels a spark must burn, >= 1
};

// A plan's sparks, in the order chosen, and the most bytes its memory check counted it to hold
// at once (its buffers, each with the allocator's slack).
struct CoverPlan {
    std::vector<WrittenSpark> sparks;
    std::uint64_t countedBytes = 0;
};

// What a plan may use: the bytes its buffers may take, the threads, and whom to tell how far it
// has got.
struct CoverMeans {
    std::uint64_t memoryLimit = std::numeric_limits<std::uint64_t>::max();
    Workers* workers = nullptr;
    RunProgress* progress = nullptr;
};

// The plan of the black of `source` that `before` (the picture's size, or null) has not burned
// yet, in `frame`. Throws OutOfMemoryError, before allocating, when its buffers would pass
// `means.memoryLimit` bytes (the pruning pass, swaps and nudges are left out when theirs would
// not fit), and GridTooLargeError when the picture or the spot is too
// large for the exact arithmetic of its discs (beyond 2^21 pixels a side, or 100 m of spot).
// The candidates' first gains are found on `means.workers` when given; the plan is the same on
// any number of them. `means.progress`, if given, hears from the calling thread how far the
// greedy has got: sparks of the budget, or without one black pixels burned of those to burn.
CoverPlan PlanCover(const SourcePicture& source, SparkFrame frame, const CoverSettings& settings,
                    const BlackPlane* before, const CoverMeans& means);

// The lattice step of the candidates for a spot, in hundredths of a millimetre: Spot / 80, at
// least 2 (5 at 400 micrometres, 1.18 pixels, an eighth of the spot). Measured on the example
// board at 400: steps 3 / 4 / 5 / 6 / 8 cover 94.7 / 93.8 / 93.4 / 92.8 / 91.7 % with 59712
// sparks, at about 1.4 / 0.74 / 0.39 / 0.33 / 0.18 s; the time grows with the candidates.
std::int64_t CandidateStep(std::int32_t spot);

}  // namespace sparkburn
