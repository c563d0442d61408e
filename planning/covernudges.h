#pragma once
// The nudges after the greedy: a spark moves to the position near it that burns most alone.
// Here the clock of the nudges (Moment, Touches: which sparks need a look), the square cells of
// the picture that the nudges and the pruning pass go through on the threads (NudgeCells), and
// a round of nudges (Nudge).

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "coverplanner.h"
#include "sparkchanges.h"
#include "workers.h"

namespace sparkburn::cover {

// Rounds of nudges at most: on pcb_small at 2070 sparks they bring 76.5 % to 77.7 / 77.9 /
// 77.9 %, and ten rounds no more than 0.01 points beyond three.
inline constexpr int kNudgeRounds = 3;

// A moment of the nudges, as its spark's cell sees it: rounds one after another, in each first
// the changes since the last round, then the four colours of cells one after the other, and in
// a cell its looks and touches one after another. Where two moments could touch one tile they
// compare as the times they stand for: the same round's phase, or the same cell's count.
using Moment = std::uint32_t;
inline constexpr int kMomentCountBits = 26;  // looks and touches a cell may have in one round
inline Moment MomentOf(int round, int phase, std::uint32_t count) {
    return (static_cast<Moment>(5 * round + phase) << kMomentCountBits) | count;
}

// When each tile of 4 x 4 pixels last had a spark's disc put on it or taken off, and when each
// spark last had a look: a spark whose reach (its disc's pixels and those of every position it
// may move to) had no disc put on or taken off since it looked from where it stands sees the
// same pixels again and stays where it is, so it needs no look.
class Touches {
public:
    static constexpr std::int64_t kTile = 4;  // pixels a side of a tile

    Touches(const SparkDisc& disc, std::int64_t width, std::int64_t height)
        : m_disc(disc),
          m_width(width),
          m_height(height),
          m_across((width + kTile - 1) / kTile),
          m_stamps(static_cast<std::size_t>(m_across * ((height + kTile - 1) / kTile)), 0) {}
    static std::uint64_t bytes(std::int64_t width, std::int64_t height) {
        return static_cast<std::uint64_t>((width + kTile - 1) / kTile) *
               static_cast<std::uint64_t>((height + kTile - 1) / kTile) * sizeof(Moment);
    }

    // A spark's look: where the spark stands, and when it looked from there; at 0, none since
    // it stands there.
    struct Look {
        WrittenSpark spark;
        Moment at = 0;
    };

    void touch(WrittenSpark spark, Moment at) { stamp(around(spark, 0), at); }

    // Before a round, the looks of `sparks` by their places in the plan: before the first, none;
    // before a later one, those of the sparks the last round left that `sparks` still has, and
    // the sparks one list has and the other not put on the clock at `at`.
    void startRound(const std::vector<WrittenSpark>& sparks, Moment at) {
        m_carried.assign(sparks.size(), Look{});
        if (m_started) carry(sparks, at);
        m_started = true;
        std::swap(m_looks, m_carried);
    }

    // The look of the plan's spark i; from any thread, each spark's from one at a time.
    Look& look(std::size_t i) { return m_looks[i]; }

    // Whether the spark, its look `look`, needs one: it had none since it stands there, or its
    // reach was touched since.
    bool needsLook(WrittenSpark spark, const Look& look, std::int64_t reach) const {
        assert(look.at == 0 || look.spark == spark);  // kept where the spark stands
        if (look.at == 0) return true;
        // the words keep every hundredth below 1000 mm; beyond, always a look
        if (std::abs(spark.x) + reach >= 99999 || std::abs(spark.y) + reach >= 99999) return true;
        const Box b = around(spark, reach);
        for (std::int64_t ty = b.y0 / kTile; ty <= b.y1 / kTile; ++ty)
            for (std::int64_t tx = b.x0 / kTile; tx <= b.x1 / kTile; ++tx)
                if (m_stamps[static_cast<std::size_t>(ty * m_across + tx)] > look.at) return true;
        return false;
    }

    // The sparks the lists of looks have room for.
    std::size_t held() const { return std::max(m_looks.capacity(), m_carried.capacity()); }

private:
    void carry(const std::vector<WrittenSpark>& sparks, Moment at) {
        WalkChanges(
            m_looks.size(), [&](std::size_t j) { return m_looks[j].spark; }, sparks,
            [&](std::size_t i, std::size_t j) { m_carried[i] = m_looks[j]; },
            [&](std::size_t j) { touch(m_looks[j].spark, at); },
            [&](std::size_t i) { touch(sparks[i], at); });
    }

    struct Box {
        std::int64_t x0, y0, x1, y1;  // pixels, inclusive, within the picture
        bool empty() const { return x0 > x1 || y0 > y1; }
    };
    // The pixels the discs of positions within `reach` hundredths of the spark's may reach, a
    // pixel more each way, within the picture.
    Box around(WrittenSpark spark, std::int64_t reach) const {
        const std::int64_t pixel = 254 * m_disc.frame().scale;
        const std::int64_t half = (m_disc.radius() + 60 * m_disc.frame().scale * reach) / pixel + 2;
        const std::int64_t x = FloorDiv(m_disc.unitX(spark), pixel);
        const std::int64_t y = FloorDiv(m_disc.unitY(spark), pixel);
        return clipped({x - half, y - half, x + half, y + half});
    }
    Box clipped(Box out) const {
        out.x0 = std::max<std::int64_t>(out.x0, 0);
        out.y0 = std::max<std::int64_t>(out.y0, 0);
        out.x1 = std::min(out.x1, m_width - 1);
        out.y1 = std::min(out.y1, m_height - 1);
        if (out.empty()) out = {0, 0, -8, -8};
        return out;
    }
    void stamp(const Box& b, Moment at) {
        for (std::int64_t ty = b.y0 / kTile; ty <= b.y1 / kTile; ++ty)
            for (std::int64_t tx = b.x0 / kTile; tx <= b.x1 / kTile; ++tx)
                m_stamps[static_cast<std::size_t>(ty * m_across + tx)] = at;
    }

    const SparkDisc& m_disc;
    std::int64_t m_width;
    std::int64_t m_height;
    std::int64_t m_across;
    std::vector<Moment> m_stamps;
    std::vector<Look> m_looks;    // of the plan's sparks, by their places in it
    std::vector<Look> m_carried;  // the next round's, while they are carried
    bool m_started = false;       // whether a round has started
};

// The sparks by square cells of the picture, for nudging and pruning on threads. A spark's nudge
// reads and writes only within `spread` pixels of its position: the discs of the positions it
// may move to, the words of the planes that hold them (a word's 64 pixels beyond) and the tiles
// of the clock around (its pruning less: the counts of its disc's pixels). Cells of one colour
// of a 2 x 2 checkerboard lie more than twice that apart, a whole word more, so that their
// sparks are nudged at once without sharing a word; the colours go one after the other. The
// cells depend on the spot alone, not on the jobs, and a cell's sparks go in their order in the
// plan, so the plan is the same on any number of jobs.
class NudgeCells {
public:
    // Bytes of the cells' lists, at most: 8 bytes a spark, and 22 a cell of 64 x 64 pixels.
    static std::uint64_t bytes(std::int64_t width, std::int64_t height, std::uint64_t sparks) {
        const auto cells = static_cast<std::uint64_t>((width / 64 + 1) * (height / 64 + 1));
        return 2 * Held(4 * sparks) + 3 * Held(4 * (cells + 1)) + Held(8 * cells) + 2 * Held(cells);
    }

    NudgeCells(const SparkDisc& disc, std::int64_t reach, std::int64_t width, std::int64_t height)
        : m_disc(disc), m_pixel(254 * disc.frame().scale), m_width(width), m_height(height) {
        const std::int64_t spread =
            (disc.radius() + 60 * disc.frame().scale * reach) / m_pixel + 2 + Touches::kTile + 128;
        m_side = 64 * ((2 * spread + 63) / 64 + 1);
        m_across = (width + m_side - 1) / m_side;
    }

    // Puts the sparks in their cells, each cell's in their order; the lists are kept from round
    // to round, so that a round takes no fresh memory.
    void sort(const std::vector<WrittenSpark>& sparks) {
        if (m_slotOf.empty()) numberCells();
        m_starts.assign(m_starts.size(), 0);
        m_slots.assign(sparks.size(), 0);
        for (std::size_t i = 0; i < sparks.size(); ++i) {
            m_slots[i] = slotOf(sparks[i]);
            ++m_starts[static_cast<std::size_t>(m_slots[i]) + 1];
        }
        for (std::size_t s = 1; s < m_starts.size(); ++s) m_starts[s] += m_starts[s - 1];
        m_sparks.assign(sparks.size(), 0);
        m_next.assign(m_starts.begin(), m_starts.end() - 1);
        for (std::size_t i = 0; i < sparks.size(); ++i)
            m_sparks[static_cast<std::size_t>(m_next[static_cast<std::size_t>(m_slots[i])]++)] =
                static_cast<std::int32_t>(i);
    }

    // The pixels of the cell in `slot`: [x, x + side) x [y, y + side), maybe beyond the picture's
    // right and bottom edges.
    struct Square {
        std::int64_t x, y, side;
    };
    Square square(std::int64_t slot) const {
        int colour = 0;
        while (slot >= m_colourStarts[colour + 1]) ++colour;
        const std::int64_t k = slot - m_colourStarts[colour];
        const std::int64_t inRow = (m_across - colour % 2 + 1) / 2;  // of the colour's cells
        return {m_side * (colour % 2 + 2 * (k % inRow)), m_side * (colour / 2 + 2 * (k / inRow)),
                m_side};
    }
    // The slots of a colour's cells, [first, last).
    Range colour(int colour) const { return {m_colourStarts[colour], m_colourStarts[colour + 1]}; }
    // Calls task(colour, slot) for every cell, colour by colour, the cells of a colour on
    // `workers` when given: tasks of cells of one colour at once may change what lies within
    // their sparks' reach, since no pixel, word or tile lies within that of two of them.
    void eachCellByColour(Workers* workers,
                          const std::function<void(int, std::int64_t)>& task) const;
    // Calls visit(i) for every spark i of the cell in `slot`, in their order.
    template <class Visit>
    void eachSpark(std::int64_t slot, Visit visit) const {
        for (std::int32_t at = m_starts[static_cast<std::size_t>(slot)];
             at < m_starts[static_cast<std::size_t>(slot) + 1]; ++at)
            visit(static_cast<std::size_t>(m_sparks[static_cast<std::size_t>(at)]));
    }
    // The same from the last to the first.
    template <class Visit>
    void eachSparkFromLast(std::int64_t slot, Visit visit) const {
        for (std::int32_t at = m_starts[static_cast<std::size_t>(slot) + 1];
             at-- > m_starts[static_cast<std::size_t>(slot)];)
            visit(static_cast<std::size_t>(m_sparks[static_cast<std::size_t>(at)]));
    }
    // The sparks the lists have room for.
    std::size_t held() const { return std::max(m_slots.capacity(), m_sparks.capacity()); }

    // Marks the cell in `slot` (from its task, or from the calling thread between tasks), or
    // the cell of a position, as holding a disc put on since the last pruning round.
    void markChanged(std::int64_t slot) { m_changed[static_cast<std::size_t>(slot)] = 1; }
    void markChanged(WrittenSpark spark) { markChanged(slotOf(spark)); }
    // Whether each slot's cell is marked or lies beside a marked one (the only cells whose
    // sparks a disc put on there can reach); the marks are cleared.
    std::vector<std::uint8_t> nearChanges();

private:
    // The cells colour by colour, each colour's row by row.
    void numberCells() {
        const std::int64_t down = (m_height + m_side - 1) / m_side;
        m_slotOf.resize(static_cast<std::size_t>(m_across * down));
        std::int32_t slot = 0;
        for (int colour = 0; colour < 4; ++colour) {
            m_colourStarts[colour] = slot;
            for (std::int64_t cy = colour / 2; cy < down; cy += 2)
                for (std::int64_t cx = colour % 2; cx < m_across; cx += 2)
                    m_slotOf[static_cast<std::size_t>(cy * m_across + cx)] = slot++;
        }
        m_colourStarts[4] = slot;
        m_starts.resize(static_cast<std::size_t>(slot) + 1);
        m_changed.assign(static_cast<std::size_t>(slot), 0);
    }
    std::int32_t slotOf(WrittenSpark spark) const {
        const std::int64_t x = std::clamp<std::int64_t>(FloorDiv(m_disc.unitX(spark), m_pixel), 0,
                                                        std::max<std::int64_t>(m_width - 1, 0));
        const std::int64_t y = std::clamp<std::int64_t>(FloorDiv(m_disc.unitY(spark), m_pixel), 0,
                                                        std::max<std::int64_t>(m_height - 1, 0));
        return m_slotOf[static_cast<std::size_t>((y / m_side) * m_across + x / m_side)];
    }

    const SparkDisc& m_disc;
    std::int64_t m_pixel;  // scale units
    std::int64_t m_width;
    std::int64_t m_height;
    std::int64_t m_side = 64;  // pixels
    std::int64_t m_across = 1;
    std::int64_t m_colourStarts[5] = {};
    std::vector<std::int32_t> m_slotOf;   // of each cell, row by row
    std::vector<std::int32_t> m_starts;   // of each slot's sparks in m_sparks
    std::vector<std::int32_t> m_next;     // while sorting, the next place of each slot's
    std::vector<std::int32_t> m_slots;    // of each spark, while sorting
    std::vector<std::int32_t> m_sparks;   // indices of the plan's sparks, slot by slot
    std::vector<std::uint8_t> m_changed;  // of each slot: a disc put on since the last pruning
};

// What a cell's nudges share: the planner, the discs over each pixel (`counts`, kept so), the
// clock, the cells, and how far a spark may move, in hundredths.
struct Nudging {
    Planner& planner;
    std::vector<std::uint8_t>& counts;
    Touches& touches;
    NudgeCells& cells;
    std::int64_t reach;
};

// A round of nudges (the first is 1): every spark that needs a look has one, cell by cell, the
// cells of a colour on `workers` when given. How many moved.
std::int64_t Nudge(const Nudging& n, std::vector<WrittenSpark>& sparks, int round,
                   Workers* workers);

}  // namespace sparkburn::cover
