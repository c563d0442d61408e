#pragma once
// The pixels of a spark's disc, looked up instead of worked out. A word's step moves a spark
// 30 / 127 pixel, so 127 steps move it 30 pixels exactly, in any frame: the disc of (x, y)
// hundredths is the disc of (x mod 127, y mod 127) moved by whole pixels. One disc is made for
// each of those 127 x 127 phases, when it is first needed, from SparkDisc itself.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "sparkdisc.h"

namespace sparkburn {

class Workers;

// The bits of pixels [first, last) within word w of a row of a bit plane (bit x % 64 of word
// x / 64), where a disc's row meets that word.
inline std::uint64_t SpanBits(std::int64_t w, std::int64_t first, std::int64_t last) {
    const std::int64_t from = std::max<std::int64_t>(first - 64 * w, 0);
    const std::int64_t to = std::min<std::int64_t>(last - 64 * w, 64);
    if (from >= to) return 0;
    const std::uint64_t high = to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    return high & ~((std::uint64_t{1} << from) - 1);
}

// One row of a disc: pixels [first, last) of row `row`.
struct DiscRow {
    std::int32_t row;
    std::int32_t first;
    std::int32_t last;
};

// A disc's rows as made for its phase, and how far to move them.
struct PlacedDisc {
    const DiscRow* begin;
    const DiscRow* end;
    std::int64_t dx;  // pixels
    std::int64_t dy;
};

class DiscPatterns {
public:
    static constexpr std::int64_t kPhases = 127 * 127;

    // Makes no disc yet. Throws std::bad_alloc.
    explicit DiscPatterns(const SparkDisc& disc);
    DiscPatterns(const DiscPatterns&) = delete;
    DiscPatterns& operator=(const DiscPatterns&) = delete;

    // The bytes the patterns of such a disc take.
    static std::uint64_t bytes(const SparkDisc& disc);
    static std::int64_t phaseOf(WrittenSpark spark);

    // Makes the disc of `phase` unless it is made; its rows from the middle outwards, so that a
    // disc that reaches white is found out early. Phases may be made on several threads at
    // once, each by one.
    void make(std::int64_t phase);
    // Every phase, on `workers` when given.
    void makeAll(Workers* workers);
    // The phases of `sparks`, on `workers` when given.
    void makeFor(const std::vector<WrittenSpark>& sparks, Workers* workers);

    // The disc of `spark`, whose phase is made.
    PlacedDisc at(WrittenSpark spark) const {
        const std::int64_t phaseX = floorMod(spark.x), phaseY = floorMod(spark.y);
        const std::int64_t phase = phaseY * 127 + phaseX;
        const DiscRow* rows = m_rows.get() + static_cast<std::size_t>(phase) * m_slot;
        return {rows, rows + m_counts[static_cast<std::size_t>(phase)],
                30 * ((spark.x - phaseX) / 127), -30 * ((spark.y - phaseY) / 127)};
    }

private:
    static std::int64_t floorMod(std::int64_t a) {
        const std::int64_t r = a % 127;
        return r < 0 ? r + 127 : r;
    }
    const SparkDisc& m_disc;
    std::size_t m_slot;  // rows a disc may have
    std::unique_ptr<DiscRow[]> m_rows;
    std::vector<std::int32_t> m_counts;  // rows of each phase's disc; -1 until made
};

// A narrow disc's rows as one word each: bit k of a row's mask is pixel `left` + k of that row,
// moved as the phase's disc is. For spots up to 2.66 mm, whose discs are at most 64 pixels wide:
// a row then meets at most two words of a plane, shifted by the same amount in every row.
struct MaskedDisc {
    const std::uint64_t* masks;  // top row first
    std::int32_t rows;
    std::int64_t top;   // pixels: the first mask's row
    std::int64_t left;  // pixels: the column of every mask's bit 0
};

class DiscMasks {
public:
    // Whether every disc of this spot and frame is at most 64 pixels wide.
    static bool fits(const SparkDisc& disc);
    // The bytes the masks of such a disc take.
    static std::uint64_t bytes(const SparkDisc& disc);

    // Makes every phase's masks, on `workers` when given. Throws std::bad_alloc.
    DiscMasks(const SparkDisc& disc, Workers* workers);
    DiscMasks(const DiscMasks&) = delete;
    DiscMasks& operator=(const DiscMasks&) = delete;

    MaskedDisc at(WrittenSpark spark) const {
        const std::int64_t phaseX = floorMod(spark.x), phaseY = floorMod(spark.y);
        const auto phase = static_cast<std::size_t>(phaseY * 127 + phaseX);
        const Phase& p = m_phases[phase];
        return {m_masks.get() + phase * m_slot, p.rows, p.top - 30 * ((spark.y - phaseY) / 127),
                p.left + 30 * ((spark.x - phaseX) / 127)};
    }

    // Asks for the masks of the spark's phase, ahead of their use.
    void prefetch(WrittenSpark spark) const {
        const auto phase = static_cast<std::size_t>(floorMod(spark.y) * 127 + floorMod(spark.x));
        __builtin_prefetch(&m_phases[phase]);
        __builtin_prefetch(m_masks.get() + phase * m_slot);
    }

private:
    struct Phase {
        std::int32_t top = 0;
        std::int32_t left = 0;
        std::int32_t rows = 0;
    };
    static std::int64_t floorMod(std::int64_t a) {
        const std::int64_t r = a % 127;
        return r < 0 ? r + 127 : r;
    }
    void make(std::int64_t phase);

    const SparkDisc& m_disc;
    std::size_t m_slot;  // rows a disc may have
    std::unique_ptr<std::uint64_t[]> m_masks;
    std::vector<Phase> m_phases;
};

}  // namespace sparkburn
