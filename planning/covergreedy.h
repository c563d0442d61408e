#pragma once
// The greedy of the cover plan: the candidates' first gains (FirstGains, which fills the
// buckets), the takes from the buckets until the budget is spent (TakeGreedily), the best
// candidate for the swaps (BestCandidate), and how far the greedy has got (GreedyProgress).

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "coverplanner.h"
#include "gainbuckets.h"
#include "runports.h"
#include "workers.h"

namespace sparkburn::cover {

// How far the greedy has got, for progress: sparks of a budget, or pixels burned.
struct GreedyProgress {
    RunProgress* progress = nullptr;
    std::int64_t maxSparks = 0;
    std::int64_t toBurn = 0;  // black pixels to burn
    std::int64_t burned = 0;
    void tell(std::int64_t sparks) const {
        if (!progress) return;
        const bool budget = maxSparks < std::numeric_limits<std::int64_t>::max();
        progress->progress(RunStage::Planning, budget ? sparks : burned,
                           budget ? maxSparks : toBurn);
    }
};

// The greedy from where it stands until the budget is spent (true) or no candidate burns enough.
bool TakeGreedily(Planner& planner, GainBuckets& buckets, std::int64_t least,
                  std::int64_t maxSparks, std::vector<WrittenSpark>& sparks, GreedyProgress& told);

// The candidate that burns most now if that is `above` or more, taken out of its bucket with its
// gain; -1 when none does. Those looked at on the way go back to the buckets of their gains,
// unless below `least`.
std::int64_t BestCandidate(const Planner& planner, GainBuckets& buckets, std::int64_t least,
                           std::int64_t above, std::int64_t& gain);

// The feasible candidates that burn at least `least`, with their first gains, in buckets, gone
// through twice. First the lattice's rows in parts over `workers` (or on the calling thread),
// counted chunk by chunk of a row, so that their number and their highest gain are known before
// any room is made for them; then the buckets' stripes over `workers`, each from the chunk its
// first entry lies in: the same entries in the same order on any number of threads.
class FirstGains {
public:
    static constexpr std::int64_t kChunk = 512;  // lattice columns: at most a chunk is gone
                                                 // through twice at a stripe's start and end

    FirstGains(const Planner& planner, bool tiny, std::int64_t least, Workers* workers)
        : m_planner(planner),
          m_tiny(tiny),
          m_least(least),
          m_workers(workers),
          m_across(chunksAcross(planner.lattice())),
          m_starts(static_cast<std::size_t>(planner.lattice().rows * m_across) + 1, 0) {
        const std::int64_t rows = planner.lattice().rows;
        const std::int64_t parts = partsOf(rows, workers);
        std::vector<std::int64_t> most(static_cast<std::size_t>(parts), 0);
        each(parts, [&](std::int64_t part) {
            const Range range = PartOf(rows, parts, part);
            for (std::int64_t chunk = range.first * m_across; chunk < range.last * m_across;
                 ++chunk) {
                std::int64_t count = 0;
                visit(chunk, [&](std::int64_t, std::int64_t gain) {
                    ++count;
                    most[static_cast<std::size_t>(part)] =
                        std::max(most[static_cast<std::size_t>(part)], gain);
                });
                m_starts[static_cast<std::size_t>(chunk) + 1] = count;
            }
        });
        for (std::size_t chunk = 1; chunk < m_starts.size(); ++chunk)
            m_starts[chunk] += m_starts[chunk - 1];
        for (const std::int64_t gain : most) m_most = std::max(m_most, gain);
    }
    std::int64_t entries() const { return m_starts.back(); }
    // The highest first gain; 0 when there is none.
    std::int64_t most() const { return m_most; }
    // The bytes of the chunks' starts and the parts' highest gains.
    static std::uint64_t bytes(const Lattice& lattice, const Workers* workers) {
        return Held(8 * static_cast<std::uint64_t>(lattice.rows * chunksAcross(lattice) + 1)) +
               Held(8 * static_cast<std::uint64_t>(partsOf(lattice.rows, workers)));
    }

    void fill(GainBuckets& buckets) const {
        each(buckets.stripeCount(), [&](std::int64_t stripe) {
            const Range entries = buckets.entriesOf(stripe);
            if (entries.first >= entries.last) return;
            // the last chunk that starts at or before the stripe's first entry holds it
            const auto from = std::upper_bound(m_starts.begin(), m_starts.end(), entries.first) - 1;
            std::int64_t entry = *from;
            for (auto chunk = from - m_starts.begin(); entry < entries.last; ++chunk)
                visit(chunk, [&](std::int64_t index, std::int64_t gain) {
                    if (entry >= entries.first && entry < entries.last)
                        buckets.fill(stripe, index, gain);
                    ++entry;
                });
        });
        buckets.settle();
    }

private:
    static std::int64_t chunksAcross(const Lattice& lattice) {
        return (lattice.columns + kChunk - 1) / kChunk;
    }
    static std::int64_t partsOf(std::int64_t rows, const Workers* workers) {
        return std::min<std::int64_t>(rows, workers ? 8 * std::int64_t{workers->jobs()} : 1);
    }
    template <class Task>
    void each(std::int64_t count, Task task) const {
        if (m_workers && count > 1)
            m_workers->forEach(count, task);
        else
            for (std::int64_t k = 0; k < count; ++k) task(k);
    }
    // Calls take(index, gain) for the chunk's feasible candidates that burn at least `least`.
    template <class Take>
    void visit(std::int64_t chunk, Take take) const {
        const std::int64_t row = chunk / m_across, first = chunk % m_across * kChunk;
        m_planner.forEachOnBlack(m_tiny, {row, row + 1},
                                 {first, std::min(first + kChunk, m_planner.lattice().columns)},
                                 [&](std::int64_t index, WrittenSpark spark) {
                                     const std::int64_t gain = PlanGain(m_planner, spark, true);
                                     if (gain >= m_least) take(index, gain);
                                 });
    }

    const Planner& m_planner;
    bool m_tiny;
    std::int64_t m_least;
    Workers* m_workers;
    std::int64_t m_across;               // chunks in a row
    std::vector<std::int64_t> m_starts;  // of each chunk's entries, and their number at the end
    std::int64_t m_most = 0;
};

}  // namespace sparkburn::cover
