#include "coverplan.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "covergreedy.h"
#include "covernudges.h"
#include "coverplanner.h"
#include "coverpruning.h"
#include "errors.h"
#include "gainbuckets.h"
#include "workers.h"

namespace sparkburn {

using cover::FirstGains;
using cover::GainBuckets;
using cover::GreedyProgress;
using cover::Held;
using cover::ImprovementBytes;
using cover::kNudgeRounds;
using cover::kSwapRounds;
using cover::Lattice;
using cover::LatticeFor;
using cover::MomentOf;
using cover::Nudge;
using cover::NudgeCells;
using cover::Nudging;
using cover::OverlapBound;
using cover::Planner;
using cover::Prune;
using cover::Swap;
using cover::TakeGreedily;
using cover::Touches;

namespace {

void CheckExact(const SourcePicture& source, SparkFrame frame, std::int32_t spot) {
    constexpr std::int64_t kSide = std::int64_t{1} << 21;
    const std::int64_t width = source.width(), height = source.height();
    const bool fits = width <= kSide && height <= kSide &&
                      frame.scale * (127 * width / 30 + 256) < (std::int64_t{1} << 24) &&
                      std::llabs(frame.top) < (std::int64_t{1} << 29) &&
                      127 * frame.scale * (2 * height + 1) < (std::int64_t{1} << 29);
    if (!fits) throw GridTooLargeError("The picture is too large for a cover plan");
    if (spot > 100000000 || 3 * std::int64_t{spot} * frame.scale >= (std::int64_t{1} << 29))
        throw GridTooLargeError("Spot " + std::to_string(spot) + " is too large for a cover plan");
}

}  // namespace

std::int64_t CandidateStep(std::int32_t spot) {
    return std::clamp<std::int64_t>(spot / 80, 2, 1 << 20);
}

CoverPlan PlanCover(const SourcePicture& source, SparkFrame frame, const CoverSettings& settings,
                    const BlackPlane* before, const CoverMeans& means) {
    const std::uint64_t memoryLimit = means.memoryLimit;
    Workers* const workers = means.workers;
    RunProgress* const progress = means.progress;
    CheckExact(source, frame, settings.spot);
    const SparkDisc disc(frame, settings.spot);
    const Lattice lattice = LatticeFor(source, frame, CandidateStep(settings.spot));
    CoverPlan plan;
    std::vector<WrittenSpark>& sparks = plan.sparks;
    if (lattice.rows == 0 || source.width() == 0 || source.height() == 0 || settings.maxSparks <= 0)
        return plan;
    if (lattice.shift > 31 || lattice.indices() >= (std::int64_t{1} << 31))
        throw GridTooLargeError("The picture is too large for a cover plan");
    const std::uint64_t fixed = Planner::bytes(source.width(), source.height(), disc);
    if (fixed > memoryLimit) throw OutOfMemoryError();
    Planner planner(source, disc, lattice, before, workers);
    const std::int64_t largest = std::min<std::int64_t>(
        std::int64_t{source.width()} * source.height(),
        (disc.radius() / (127 * frame.scale) + 2) * (disc.radius() / (127 * frame.scale) + 2) * 4);
    // A disc that may miss the pixel its position lies on: under 1.42 pixels across.
    const std::int64_t pixel = 254 * frame.scale;
    const bool tiny = 2 * disc.radius() * disc.radius() < pixel * pixel;
    const std::int64_t least = std::max<std::int64_t>(settings.minGain, 1);
    const std::uint64_t counting = fixed + FirstGains::bytes(lattice, workers);
    if (counting > memoryLimit) throw OutOfMemoryError();
    const FirstGains first(planner, tiny, least, workers);
    const std::int64_t entries = first.entries();
    if (!GainBuckets::countable(largest, entries, least, first.most()))
        throw GridTooLargeError("The picture is too large for a cover plan");
    // the buckets, the chunks' starts of the first gains, and the sparks, one at most per
    // candidate
    const auto most = static_cast<std::uint64_t>(std::min(entries, settings.maxSparks));
    const std::uint64_t memory = counting +
                                 GainBuckets::bytes(largest, entries, least, first.most()) +
                                 Held(sizeof(WrittenSpark) * most);
    if (memory > memoryLimit) throw OutOfMemoryError();
    sparks.reserve(most);
    GainBuckets buckets(largest, entries, least, first.most());
    first.fill(buckets);
    // The discs over each pixel, the clock's tiles and the swaps' count of each figure a spark
    // burns alone are counted with the rest; the lists of the improvements after the greedy, by
    // the sparks they are for, before each round: a plan whose improvements would not fit stops
    // improving.
    const std::uint64_t improving = memory +
                                    Held(Planner::tiledPixels(source.width(), source.height())) +
                                    Held(Touches::bytes(source.width(), source.height())) +
                                    Held(4 * static_cast<std::uint64_t>(largest + 2));
    const bool pruning = OverlapBound(disc, lattice.step) <= 255 && improving <= memoryLimit;
    plan.countedBytes = pruning ? improving : memory;
    std::vector<std::uint8_t> counts(pruning ? Planner::tiledPixels(source.width(), source.height())
                                             : 0);
    // Pruning keeps every pixel burned, so the gains waiting in the buckets stay upper bounds
    // and the greedy goes on where it stopped, into the budget the dropped sparks leave.
    GreedyProgress told{progress, settings.maxSparks, planner.toBurn(), 0};
    // Each step burns more, or as much with fewer sparks, so the rounds end. The counts hold the
    // discs of the first `inCounts` sparks: the greedy adds sparks beyond, the others keep them.
    std::size_t inCounts = 0;
    Touches touches(disc, source.width(), source.height());
    NudgeCells cells(disc, lattice.step / 2, source.width(), source.height());
    const Nudging nudging{planner, counts, touches, cells, lattice.step / 2};
    const auto fits = [&] {
        const std::uint64_t bytes =
            improving + ImprovementBytes(source.width(), source.height(),
                                         std::max({sparks.size(), touches.held(), cells.held()}));
        if (bytes > memoryLimit) return false;
        plan.countedBytes = std::max(plan.countedBytes, bytes);
        return true;
    };
    for (int swaps = 0, nudges = 0;;) {
        const bool spent = TakeGreedily(planner, buckets, least, settings.maxSparks, sparks, told);
        if (!pruning || !fits()) break;
        if (Prune(planner, sparks, counts, inCounts, cells, workers) > 0) continue;
        if (spent && swaps < kSwapRounds &&
            Swap(planner, buckets, least, cells, sparks, counts) > 0) {
            ++swaps;
            continue;
        }
        if (nudges++ == kNudgeRounds) break;
        touches.startRound(sparks, MomentOf(nudges, 0, 1));
        const std::int64_t moved = Nudge(nudging, sparks, nudges, workers);
        if (moved == 0) break;
    }
    return plan;
}

}  // namespace sparkburn
