/*
 * Works out the disc of each phase near the origin and keeps it in a fixed-size slot, so that at()
 * only picks a slot and adds a whole-pixel shift. DiscPatterns keeps lists of rows and can fill a
 * phase on demand, which has to happen before at() asks for it. DiscMasks keeps one 64-bit word a
 * row, fills every phase in its constructor and suits only discs that pass fits(). No lock guards
 * the slots: the threads share out the phases, and each phase writes only its own slot.
 */
#include "discpatterns.h"

#include <algorithm>
#include <cstdlib>

#include "workers.h"

namespace sparkburn {

namespace {

// The rows a disc of this radius may have: 2 R + 1 pixels at most, R the radius in pixels.
std::size_t RowsAtMost(const SparkDisc& disc) {
    // A pixel is 254 * scale units, so the diameter in pixels is radius / (127 * scale); the 2
    // covers the extra row and the rounding down. A radius of 1270 * scale gives 12 slots for at
    // most 11 rows.
    return static_cast<std::size_t>(disc.radius() / (127 * disc.frame().scale) + 2);
}

template <class Task>
void Each(std::int64_t count, Workers* workers, Task task) {
    if (workers && workers->jobs() > 1 && count > 1) {
        // Four parts a job let a thread that finishes early take more: 8 jobs share 16129 phases
        // as 32 parts of about 504.
        const std::int64_t parts = std::min<std::int64_t>(count, 4 * std::int64_t{workers->jobs()});
        workers->forEach(parts, [&](std::int64_t part) {
            const Range range = PartOf(count, parts, part);
            for (std::int64_t i = range.first; i < range.last; ++i) task(i);
        });
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) task(i);
}

}  // namespace

// The rows start uninitialised, so a count of -1 is what tells an unmade phase. The disc is held
// by reference and must outlive this object.
DiscPatterns::DiscPatterns(const SparkDisc& disc)
    : m_disc(disc),
      m_slot(RowsAtMost(disc)),
      m_rows(std::make_unique_for_overwrite<DiscRow[]>(static_cast<std::size_t>(kPhases) * m_slot)),
      m_counts(static_cast<std::size_t>(kPhases), -1) {}

std::uint64_t DiscPatterns::bytes(const SparkDisc& disc) {
    return static_cast<std::uint64_t>(kPhases) * (RowsAtMost(disc) * sizeof(DiscRow) + 4);
}

std::int64_t DiscPatterns::phaseOf(WrittenSpark spark) {
    // Has to number phases as at() does. Negative coordinates wrap upwards: (-1, 1) gives 127 +
    // 126 = 253.
    return floorMod(spark.y) * 127 + floorMod(spark.x);
}

void DiscPatterns::make(std::int64_t phase) {
    std::int32_t& count = m_counts[static_cast<std::size_t>(phase)];
    if (count >= 0) return;
    // The inverse of phaseOf: phase 130 is the spark (3, 1).
    const WrittenSpark spark{static_cast<std::int32_t>(phase % 127),
                             static_cast<std::int32_t>(phase / 127)};
    DiscRow* rows = m_rows.get() + static_cast<std::size_t>(phase) * m_slot;
    std::size_t made = 0;
    const PixelSpan span = m_disc.rows(spark);
    for (std::int64_t y = span.first; y < span.last; ++y) {
        const PixelSpan columns = m_disc.columns(spark, y);
        if (columns.first < columns.last)
            rows[made++] = {static_cast<std::int32_t>(y), static_cast<std::int32_t>(columns.first),
                            static_cast<std::int32_t>(columns.last)};
    }
    // Rows -2 to 2 have middle 0 and are sorted 0, -1, 1, -2, 2.
    const std::int64_t middle = (span.first + span.last - 1) / 2;
    // a whole order (no stable sort: its buffer comes from the nothrow operator new, which the
    // executable's own large allocations do not pair with the delete that frees it)
    std::sort(rows, rows + made, [middle](const DiscRow& a, const DiscRow& b) {
        const std::int64_t da = std::llabs(a.row - middle), db = std::llabs(b.row - middle);
        return da != db ? da < db : a.row < b.row;
    });
    count = static_cast<std::int32_t>(made);
}

void DiscPatterns::makeAll(Workers* workers) {
    Each(kPhases, workers, [&](std::int64_t phase) { make(phase); });
}

void DiscPatterns::makeFor(const std::vector<WrittenSpark>& sparks, Workers* workers) {
    // Marking first makes sparks that share a phase count once, so no two threads make the same
    // one.
    std::vector<std::uint8_t> used(static_cast<std::size_t>(kPhases));
    for (const WrittenSpark spark : sparks) used[static_cast<std::size_t>(phaseOf(spark))] = 1;
    Each(kPhases, workers, [&](std::int64_t phase) {
        if (used[static_cast<std::size_t>(phase)]) make(phase);
    });
}

bool DiscMasks::fits(const SparkDisc& disc) {
    // a row's pixels [first, last) lie within 2 R / pixel + 1 of each other
    const std::int64_t pixel = 254 * disc.frame().scale;
    // The width test multiplied through by the pixel, which avoids a rounding division: at scale 1
    // the largest radius that fits is 8001.
    return 2 * disc.radius() + pixel <= 64 * pixel;
}

std::uint64_t DiscMasks::bytes(const SparkDisc& disc) {
    return static_cast<std::uint64_t>(DiscPatterns::kPhases) *
           (RowsAtMost(disc) * 8 + sizeof(Phase));
}

DiscMasks::DiscMasks(const SparkDisc& disc, Workers* workers)
    : m_disc(disc),
      m_slot(RowsAtMost(disc)),
      m_masks(std::make_unique_for_overwrite<std::uint64_t[]>(
          static_cast<std::size_t>(DiscPatterns::kPhases) * m_slot)),
      m_phases(static_cast<std::size_t>(DiscPatterns::kPhases)) {
    Each(DiscPatterns::kPhases, workers, [&](std::int64_t phase) { make(phase); });
}

void DiscMasks::make(std::int64_t phase) {
    const WrittenSpark spark{static_cast<std::int32_t>(phase % 127),
                             static_cast<std::int32_t>(phase / 127)};
    const PixelSpan span = m_disc.rows(spark);
    // One pass over the disc's rows, which follow each other: each row's columns kept in its
    // mask's place as two 32-bit halves (a phase's lie within a disc's width of 0), then the
    // masks from them.
    std::uint64_t* masks = m_masks.get() + static_cast<std::size_t>(phase) * m_slot;
    std::int64_t left = 0, top = span.first, rows = 0;
    for (std::int64_t y = span.first; y < span.last; ++y) {
        const PixelSpan columns = m_disc.columns(spark, y);
        if (columns.first >= columns.last) {
            // Mask r stands for row top + r, so the rows kept must follow each other without a
            // gap.
            if (rows > 0) break;
            continue;
        }
        if (rows == 0) top = y;
        left = rows == 0 ? columns.first : std::min(left, columns.first);
        // Each half goes through uint32 so that a negative last column does not spill its sign
        // into the first column's half.
        masks[rows++] = std::uint64_t{static_cast<std::uint32_t>(columns.first)} << 32 |
                        static_cast<std::uint32_t>(columns.last);
    }
    for (std::int64_t r = 0; r < rows; ++r) {
        const auto first = static_cast<std::int32_t>(masks[r] >> 32);
        const auto last = static_cast<std::int32_t>(masks[r] & 0xFFFFFFFFu);
        // Bits count from the leftmost column of the whole disc, known only after the first pass.
        // With left -2, pixels [-1, 2) become bits 1 to 3, the mask 14. SpanBits cuts off anything
        // past bit 63, hence the need for fits().
        masks[r] = SpanBits(0, first - left, last - left);
    }
    m_phases[static_cast<std::size_t>(phase)] = {static_cast<std::int32_t>(top),
                                                 static_cast<std::int32_t>(left),
                                                 static_cast<std::int32_t>(rows)};
}

}  // namespace sparkburn
