#include "coverpruning.h"

#include <algorithm>

#include "covergreedy.h"

namespace sparkburn::cover {

namespace {

// Asks for the counts and the black to burn of the pixels that the discs of the cell's sparks
// may reach, a run of lines after another: they come from memory at its rate, where the sparks
// alone (in the order they were taken, all over the cell) would wait for each line in turn.
void PrefetchCell(const Planner& planner, const std::vector<std::uint8_t>& counts,
                  const NudgeCells::Square& cell) {
    const std::int64_t reach = planner.disc().radius() / (254 * planner.disc().frame().scale) + 2;
    const std::int64_t x0 = std::max<std::int64_t>(cell.x - reach, 0);
    const std::int64_t y0 = std::max<std::int64_t>(cell.y - reach, 0);
    const std::int64_t x1 = std::min(cell.x + cell.side + reach, planner.width());
    const std::int64_t y1 = std::min(cell.y + cell.side + reach, planner.height());
    if (x0 >= x1 || y0 >= y1) return;
    const auto tiles = static_cast<std::size_t>((x1 - 1) / 8 - x0 / 8 + 1);  // 64 bytes each
    for (std::int64_t y = y0 & ~std::int64_t{7}; y < y1; y += 8)
        PrefetchBytes(counts.data() + planner.tiled(x0 & ~std::int64_t{7}, y), 64 * tiles);
    planner.prefetchTargets(x0, y0, x1, y1);
}

// The sparks from the one that burns least alone to the one that burns most, those that burn as
// much in their order in the plan. What each burns alone is worked out cell by cell (a cell's
// counts at hand, where the plan's order goes all over the picture), and the order is made by a
// count of the sparks of each figure rather than a sort, whose cost a spark grows with the plan.
template <class Alone>
std::vector<std::int32_t> ByBurnedAlone(const std::vector<WrittenSpark>& sparks, NudgeCells& cells,
                                        Alone alone) {
    cells.sort(sparks);
    std::vector<std::int32_t> own(sparks.size(), 0);
    for (std::int64_t slot = 0; slot < cells.colour(3).last; ++slot)
        cells.eachSpark(
            slot, [&](std::size_t i) { own[i] = static_cast<std::int32_t>(alone(sparks[i])); });
    const std::int32_t most = own.empty() ? 0 : *std::max_element(own.begin(), own.end());
    std::vector<std::int32_t> starts(static_cast<std::size_t>(most) + 2, 0);
    for (const std::int32_t n : own) ++starts[static_cast<std::size_t>(n) + 1];
    for (std::size_t n = 1; n < starts.size(); ++n) starts[n] += starts[n - 1];
    std::vector<std::int32_t> order(sparks.size());
    for (std::size_t i = 0; i < sparks.size(); ++i)
        order[static_cast<std::size_t>(starts[static_cast<std::size_t>(own[i])]++)] =
            static_cast<std::int32_t>(i);
    return order;
}

}  // namespace

std::int64_t OverlapBound(const SparkDisc& disc, std::int64_t step) {
    const std::int64_t stepUnits = 60 * disc.frame().scale * step;
    const std::int64_t across = 2 * disc.radius() / stepUnits + 2;
    return across * across;
}

std::int64_t Swap(Planner& planner, GainBuckets& buckets, std::int64_t least, NudgeCells& cells,
                  std::vector<WrittenSpark>& sparks, std::vector<std::uint8_t>& counts) {
    const auto alone = [&](WrittenSpark spark) {
        std::int64_t own = 0;
        planner.eachTarget(spark, [&](std::size_t p) { own += counts[p] == 1; });
        return own;
    };
    std::int64_t swapped = 0;
    for (const std::int32_t spark : ByBurnedAlone(sparks, cells, alone)) {
        const auto i = static_cast<std::size_t>(spark);
        const std::int64_t own = alone(sparks[i]);
        std::int64_t gain = 0;
        const std::int64_t index =
            BestCandidate(planner, buckets, least, std::max(least, own + 1), gain);
        if (index < 0) break;  // none burns more than this one alone, nor than those after it
        planner.eachTargetAt(sparks[i], [&](std::size_t p, std::int64_t x, std::int64_t y) {
            if (--counts[p] == 0) planner.unburn(x, y);
        });
        planner.burn(index);
        sparks[i] = planner.lattice().at(index);
        planner.eachTarget(sparks[i], [&](std::size_t p) { ++counts[p]; });
        cells.markChanged(sparks[i]);
        ++swapped;
    }
    return swapped;
}

static_assert(sizeof(Touches::Look) == 12);
std::uint64_t ImprovementBytes(std::int64_t width, std::int64_t height, std::uint64_t sparks) {
    std::uint64_t bytes = NudgeCells::bytes(width, height, sparks);
    for (const std::uint64_t perSpark : {12, 12, 16, 1}) bytes += Held(perSpark * sparks);
    return bytes;
}

std::int64_t Prune(const Planner& planner, std::vector<WrittenSpark>& sparks,
                   std::vector<std::uint8_t>& counts, std::size_t& counted, NudgeCells& cells,
                   Workers* workers) {
    cells.sort(sparks);
    if (counted < sparks.size())
        cells.eachCellByColour(workers, [&](int, std::int64_t slot) {
            PrefetchCell(planner, counts, cells.square(slot));
            cells.eachSpark(slot, [&](std::size_t i) {
                if (i < counted) return;
                planner.eachTarget(sparks[i], [&](std::size_t p) { ++counts[p]; });
                cells.markChanged(slot);
            });
        });
    // A spark kept by the last round has a pixel only it burns, and keeps it until a disc is put
    // on there: only the sparks beside the discs put on since can have become needless.
    const std::vector<std::uint8_t> near = cells.nearChanges();
    std::vector<std::uint8_t> dropped(sparks.size(), 0);  // a byte each: marked on any thread
    cells.eachCellByColour(workers, [&](int, std::int64_t slot) {
        if (near[static_cast<std::size_t>(slot)] == 0) return;
        PrefetchCell(planner, counts, cells.square(slot));
        cells.eachSparkFromLast(slot, [&](std::size_t i) {
            if (planner.anyTarget(sparks[i], [&](std::size_t p) { return counts[p] == 1; })) return;
            planner.eachTarget(sparks[i], [&](std::size_t p) { --counts[p]; });
            dropped[i] = 1;
        });
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sparks.size(); ++i)
        if (dropped[i] == 0) sparks[kept++] = sparks[i];
    const auto drops = static_cast<std::int64_t>(sparks.size() - kept);
    sparks.resize(kept);
    counted = kept;
    return drops;
}

}  // namespace sparkburn::cover
