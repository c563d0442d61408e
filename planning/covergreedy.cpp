/*
 * Picks candidates by gains that may be out of date: each one taken from the buckets is counted
 * again against what is burned now, then used, put back under its lower gain or dropped. This
 * spares recounting every candidate after each spark.
 */
#include "covergreedy.h"

namespace sparkburn::cover {

bool TakeGreedily(Planner& planner, GainBuckets& buckets, std::int64_t least,
                  std::int64_t maxSparks, std::vector<WrittenSpark>& sparks, GreedyProgress& told) {
    const Lattice& lattice = planner.lattice();
    if (static_cast<std::int64_t>(sparks.size()) >= maxSparks) return true;
    std::int64_t gain = 0;
    for (std::int64_t index; (index = buckets.take(least, gain)) >= 0;) {
        if (const std::int64_t ahead = buckets.nextIndex(); ahead >= 0)
            planner.prefetch(lattice.at(ahead));
        const std::int64_t now = PlanGain(planner, lattice.at(index), false);
        // Dropped for good, since its gain cannot rise again while sparks are only added.
        if (now < least) continue;
        // still the most when no other candidate may burn more: the others' gains only fall
        if (now < gain && buckets.anyAbove(now)) {
            // Taken at 90 but now worth 70, it waits at 70 if another may still burn more.
            buckets.putBack(now);
            continue;
        }
        planner.burn(index);
        sparks.push_back(lattice.at(index));
        told.burned += now;
        if (sparks.size() % 1024 == 0) told.tell(static_cast<std::int64_t>(sparks.size()));
        if (static_cast<std::int64_t>(sparks.size()) >= maxSparks) return true;
    }
    return false;
}

std::int64_t BestCandidate(const Planner& planner, GainBuckets& buckets, std::int64_t least,
                           std::int64_t above, std::int64_t& gain) {
    std::int64_t bound = 0;
    for (std::int64_t index; (index = buckets.take(above, bound)) >= 0;) {
        gain = PlanGain(planner, planner.lattice().at(index), false);
        if (gain >= above && (gain >= bound || !buckets.anyAbove(gain))) return index;
        // A gain from `least` up to `above` is kept for later calls, though this one cannot return
        // it.
        if (gain >= least) buckets.putBack(gain);
    }
    return -1;
}

}  // namespace sparkburn::cover
