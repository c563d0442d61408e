#include "covernudges.h"

namespace sparkburn::cover {

namespace {

// Whether a position of the words lies within the lattice's bounds.
bool WithinLattice(const Lattice& lattice, WrittenSpark spark) {
    const std::int64_t lastX = lattice.firstX + lattice.step * (lattice.columns - 1);
    const std::int64_t bottomY = lattice.topY - lattice.step * (lattice.rows - 1);
    return spark.x >= lattice.firstX && spark.x <= lastX && spark.y <= lattice.topY &&
           spark.y >= bottomY;
}

// The spark moves to the position on the words' own steps, within `reach` of it, that burns
// most alone, when that is more than it burns alone where it stands: the lattice between its
// points, where a spark stands already. Whether it moved; `look` is its look, and `count`
// counts the cell's moments.
bool NudgeOne(const Nudging& n, WrittenSpark& spark, int round, int phase, std::uint32_t& count,
              Touches::Look& look) {
    if (!n.touches.needsLook(spark, look, n.reach)) return false;
    assert(count + 3 < (std::uint32_t{1} << kMomentCountBits));
    look = {spark, MomentOf(round, phase, ++count)};
    Planner& planner = n.planner;
    planner.eachTargetAt(spark, [&](std::size_t p, std::int64_t x, std::int64_t y) {
        if (--n.counts[p] == 0) planner.unburn(x, y);
    });
    WrittenSpark best = spark;
    std::int64_t most = PlanGain(planner, spark, false);
    for (std::int64_t dy = -n.reach; dy <= n.reach; ++dy)
        for (std::int64_t dx = -n.reach; dx <= n.reach; ++dx) {
            const WrittenSpark near{AsWritten(spark.x + dx), AsWritten(spark.y + dy)};
            if (near == spark || !WithinLattice(planner.lattice(), near)) continue;
            // most positions burn no more: the picture's white is read only for one that does
            const std::int64_t gain = PlanGain(planner, near, false);
            if (gain > most && PlanGain(planner, near, true) >= 0) {
                most = gain;
                best = near;
            }
        }
    const bool moved = !(best == spark);
    if (moved) {
        n.touches.touch(spark, MomentOf(round, phase, ++count));
        n.touches.touch(best, MomentOf(round, phase, ++count));
        look = {best, 0};  // a look from there next time
    }
    spark = best;
    planner.burnAt(spark);
    planner.eachTarget(spark, [&](std::size_t p) { ++n.counts[p]; });
    return moved;
}

}  // namespace

std::vector<std::uint8_t> NudgeCells::nearChanges() {
    std::vector<std::uint8_t> near(m_changed.size(), 0);
    const std::int64_t down = (m_height + m_side - 1) / m_side;
    for (std::size_t slot = 0; slot < m_changed.size(); ++slot) {
        if (m_changed[slot] == 0) continue;
        const Square cell = square(static_cast<std::int64_t>(slot));
        const std::int64_t cx = cell.x / m_side, cy = cell.y / m_side;
        for (std::int64_t y = std::max<std::int64_t>(cy - 1, 0); y <= std::min(cy + 1, down - 1);
             ++y)
            for (std::int64_t x = std::max<std::int64_t>(cx - 1, 0);
                 x <= std::min(cx + 1, m_across - 1); ++x)
                near[static_cast<std::size_t>(
                    m_slotOf[static_cast<std::size_t>(y * m_across + x)])] = 1;
    }
    std::fill(m_changed.begin(), m_changed.end(), 0);
    return near;
}

void NudgeCells::eachCellByColour(Workers* workers,
                                  const std::function<void(int, std::int64_t)>& task) const {
    for (int colour = 0; colour < 4; ++colour) {
        const Range slots = this->colour(colour);
        const std::int64_t count = slots.last - slots.first;
        const auto cell = [&](std::int64_t k) { task(colour, slots.first + k); };
        if (workers && workers->jobs() > 1 && count > 1)
            workers->forEach(count, cell);
        else
            for (std::int64_t k = 0; k < count; ++k) cell(k);
    }
}

// A round of nudges (the first is 1): every spark that needs a look has one, cell by cell, the
// cells of a colour on `workers` when given. How many moved.
std::int64_t Nudge(const Nudging& n, std::vector<WrittenSpark>& sparks, int round,
                   Workers* workers) {
    NudgeCells& cells = n.cells;
    cells.sort(sparks);
    std::vector<std::int64_t> moved(static_cast<std::size_t>(cells.colour(3).last), 0);
    cells.eachCellByColour(workers, [&](int colour, std::int64_t slot) {
        std::uint32_t count = 0;
        cells.eachSpark(slot, [&](std::size_t i) {
            if (NudgeOne(n, sparks[i], round, colour + 1, count, n.touches.look(i))) {
                ++moved[static_cast<std::size_t>(slot)];
                cells.markChanged(slot);  // within a word of the cell: its neighbours see it
            }
        });
    });
    std::int64_t total = 0;
    for (const std::int64_t m : moved) total += m;
    return total;
}

}  // namespace sparkburn::cover
