#include "thinning.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "allocationslack.h"
#include "jobparameters.h"
#include "workers.h"

namespace sparkburn {

namespace {

// Progress of thinning counts anchor columns over the four passes.
constexpr std::int64_t kPasses = 4;

// The map as bit words in stripes of 64 rows, a stripe's points of one column one word, laid
// out stripe after stripe (the name "band" is emission's: rows written as one block). Every
// pass walks the anchors of one column after another, which in the row-major map costs a cache
// miss per point; here a column's set points are found 64 at a time. Kept in step with the map
// by every removal. Takes 1/8 of the map. A stripe's words are contiguous, so threads working on
// different stripes, or on distant columns of one stripe, do not share cache lines.
class ColumnBits {
public:
    // The words are not read before gather() has written their stripe.
    explicit ColumnBits(const TSparkMap& map)
        : m_width(map.width()),
          m_stripes(stripesOf(map.height())),
          m_bits(std::make_unique_for_overwrite<std::uint64_t[]>(wordCount(m_width, m_stripes))) {}

    // What the words of a map of `columns` x `rows` points take, the allocator's slack counted;
    // a copy of them (words()) takes as much.
    static std::uint64_t bytes(std::int64_t columns, std::int64_t rows) {
        const std::uint64_t words = sizeof(std::uint64_t) * wordCount(columns, stripesOf(rows));
        return words + AllocationSlack(words);
    }

    // Stripes are gathered on the workers, if any: each writes its own words only.
    void gather(const TSparkMap& map, Workers* workers) {
        const auto stripe = [&](std::int64_t stripe) { gatherStripe(map, stripe); };
        if (workers != nullptr)
            workers->forEach(m_stripes, stripe);
        else
            for (std::int64_t b = 0; b < m_stripes; ++b) stripe(b);
    }

    std::int64_t stripes() const { return m_stripes; }
    // Rows stripe * 64 .. stripe * 64 + 63 of the column, bit r for row stripe * 64 + r.
    std::uint64_t stripe(std::int64_t column, std::int64_t stripe) const {
        return word(column, stripe);
    }
    bool test(std::int64_t column, std::int64_t row) const {
        return (word(column, row >> 6) >> (row & 63) & 1) != 0;
    }
    void clear(std::int64_t column, std::int64_t row) {
        m_bits[index(column, row >> 6)] &= ~(std::uint64_t{1} << (row & 63));
    }
    void clearAll(std::int64_t column, std::int64_t stripe, std::uint64_t bits) {
        m_bits[index(column, stripe)] &= ~bits;
    }
    using Words = std::vector<std::uint64_t>;
    Words words() const { return Words(m_bits.get(), m_bits.get() + m_width * m_stripes); }
    // Calls removed(column, row) for every point set in `before` (from words()) and clear now.
    template <typename Removed>
    void forEachCleared(const Words& before, const Removed& removed) const {
        for (std::int64_t stripe = 0; stripe < m_stripes; ++stripe)
            for (std::int64_t column = 0; column < m_width; ++column)
                for (std::uint64_t bits = before[index(column, stripe)] & ~word(column, stripe);
                     bits != 0; bits &= bits - 1)
                    removed(column, stripe * 64 + std::countr_zero(bits));
    }
    // The first set row in from..last of the column, or last + 1 when there is none.
    std::int64_t nextSet(std::int64_t column, std::int64_t from, std::int64_t last) const {
        if (from > last) return last + 1;
        std::int64_t stripe = from >> 6;
        std::uint64_t bits = word(column, stripe) & (~std::uint64_t{0} << (from & 63));
        while (bits == 0) {
            if (++stripe > last >> 6) return last + 1;
            bits = word(column, stripe);
        }
        const std::int64_t row = stripe * 64 + std::countr_zero(bits);
        return row <= last ? row : last + 1;
    }

    // Writes every word of the stripe from the map, 64 rows at a time, so that the rows being
    // gathered stay in the first-level cache.
    void gatherStripe(const TSparkMap& map, std::int64_t stripe) {
        std::array<const std::uint8_t*, 64> rows{};
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::int64_t>(64, map.height() - stripe * 64));
        for (std::size_t t = 0; t < count && t < rows.size(); ++t)
            rows[t] = map.rowPoints(stripe * 64 + static_cast<std::int64_t>(t));
        const std::int64_t whole = m_width / 8 * 8;
        for (std::int64_t column = 0; column < whole; column += 8)
            gatherEight(rows, count, column, stripe);
        for (std::int64_t column = whole; column < m_width; ++column) {
            std::uint64_t word = 0;
            for (std::size_t t = 0; t < count && t < rows.size(); ++t)
                word |= std::uint64_t{rows[t][column]} << t;
            m_bits[index(column, stripe)] = word;
        }
    }

private:
    static std::int64_t stripesOf(std::int64_t rows) { return (rows + 63) / 64; }
    static std::size_t wordCount(std::int64_t columns, std::int64_t stripes) {
        return static_cast<std::size_t>(columns * stripes);
    }

    // The words of the stripe for columns column..column + 7: eight rows at a time, the 8 x 8
    // flags become one bit matrix, which is transposed so that each column's eight bits are
    // one byte.
    void gatherEight(const std::array<const std::uint8_t*, 64>& rows, std::size_t count,
                     std::int64_t column, std::int64_t stripe) {
        std::array<std::uint64_t, 8> words{};
        for (std::size_t first = 0; first < count; first += 8) {
            std::uint64_t matrix = 0;  // bit 8 r + c: row first + r, column column + c
            for (std::size_t r = 0; r < 8 && first + r < count; ++r)
                matrix |= std::uint64_t{flagsOfEight(rows[first + r] + column)} << (8 * r);
            matrix = transposed(matrix);  // now bit 8 c + r
            for (std::size_t c = 0; c < 8; ++c) words[c] |= (matrix >> (8 * c) & 0xFF) << first;
        }
        for (std::size_t c = 0; c < 8; ++c)
            m_bits[index(column + static_cast<std::int64_t>(c), stripe)] = words[c];
    }

    // Bit c is flag c of eight 0/1 flags. The multiplication moves the low bit of byte c to
    // bit 56 + c and nothing else there, with no carries (the classic bit-gathering product).
    static std::uint8_t flagsOfEight(const std::uint8_t* flags) {
        std::uint64_t bytes = 0;  // flag c in byte c
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&bytes, flags, sizeof bytes);  // one load instead of eight
        else
            for (int c = 0; c < 8; ++c) bytes |= std::uint64_t{flags[c]} << (8 * c);
        return static_cast<std::uint8_t>(bytes * 0x0102040810204080u >> 56);
    }

    // The 8 x 8 bit matrix with bit 8 i + j moved to bit 8 j + i (three swaps of blocks).
    static std::uint64_t transposed(std::uint64_t x) {
        std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAu;
        x ^= t ^ (t << 7);
        t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCu;
        x ^= t ^ (t << 14);
        t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0u;
        x ^= t ^ (t << 28);
        return x;
    }

    std::size_t index(std::int64_t column, std::int64_t stripe) const {
        return static_cast<std::size_t>(stripe * m_width + column);
    }
    std::uint64_t word(std::int64_t column, std::int64_t stripe) const {
        return m_bits[index(column, stripe)];
    }

    std::int64_t m_width;
    std::int64_t m_stripes;
    std::unique_ptr<std::uint64_t[]> m_bits;
};

// One pass's view of the map: reads go to the column bits, removals to both copies and the
// outputs.
class PassMap {
public:
    PassMap(Grid& grid, const RunOutputs& outputs, const RunPlan& plan, ColumnBits& bits,
            std::int64_t pass)
        : m_grid(grid),
          m_outputs(outputs),
          m_bits(bits),
          m_done(pass * grid.columns()),
          m_total(kPasses * grid.columns()),
          m_drawing(plan.preview),
          m_pausing(plan.pausing(outputs)) {}

    // The view for the tasks of a pass spread over threads: no pauses (progress is reported
    // between tasks) and no drawing (a canvas is not shared between threads; the calling thread
    // paints the pass's removals afterwards).
    PassMap quiet() const {
        PassMap task = *this;
        task.m_drawing = false;
        task.m_pausing = false;
        return task;
    }

    std::int64_t width() const { return m_grid.columns(); }
    std::int64_t height() const { return m_grid.rows(); }
    bool at(std::int64_t column, std::int64_t row) const { return m_bits.test(column, row); }
    std::int64_t stripes() const { return m_bits.stripes(); }
    std::uint64_t stripe(std::int64_t column, std::int64_t stripe) const {
        return m_bits.stripe(column, stripe);
    }
    std::int64_t nextSet(std::int64_t column, std::int64_t from, std::int64_t last) const {
        return m_bits.nextSet(column, from, last);
    }
    void gather(std::int64_t stripe) const { m_bits.gatherStripe(m_grid.map, stripe); }

    void remove(std::int64_t column, std::int64_t row, std::int64_t anchorColumn) const {
        m_bits.clear(column, row);
        m_grid.map.set(column, row, false);
        if (m_drawing) paint(column, row);
        if (m_pausing) m_outputs.pause(RunStage::Thinning, m_done + anchorColumn, m_total);
    }

    // The points of `bits` in rows stripe * 64 .. stripe * 64 + 63 of the column, with no pauses.
    void removeAll(std::int64_t column, std::int64_t stripe, std::uint64_t bits) const {
        m_bits.clearAll(column, stripe, bits);
        for (; bits != 0; bits &= bits - 1) {
            const std::int64_t row = stripe * 64 + std::countr_zero(bits);
            m_grid.map.set(column, row, false);
            if (m_drawing) paint(column, row);
        }
    }

    // What paintRemovedSince needs, empty when nothing is drawn.
    ColumnBits::Words snapshot() const { return m_drawing ? m_bits.words() : ColumnBits::Words{}; }

    // Paints every point removed since `before` was taken. Every removal paints the same colour,
    // so the order of painting leaves the same preview.
    void paintRemovedSince(const ColumnBits::Words& before) const {
        if (m_drawing)
            m_bits.forEachCleared(
                before, [&](std::int64_t column, std::int64_t row) { paint(column, row); });
    }

    // Progress once `finished` of the pass's `parts` are done.
    void report(std::int64_t finished, std::int64_t parts) const {
        if (m_pausing)
            m_outputs.pause(RunStage::Thinning, m_done + m_grid.columns() * finished / parts,
                            m_total);
    }

private:
    void paint(std::int64_t column, std::int64_t row) const {
        m_outputs.preview.setPixel(m_grid.pixelOf[column], m_grid.pixelOf[row], kGreen);
    }

    Grid& m_grid;
    const RunOutputs& m_outputs;
    ColumnBits& m_bits;
    std::int64_t m_done;
    std::int64_t m_total;
    bool m_drawing;
    bool m_pausing;  // a pause after every removal, unless no pause does anything
};

// Within a pass a removal's tests read only points of its own line (a row, a column, a
// diagonal), so lines may be thinned in any order, or at once. Each loop below visits anchor
// columns in increasing order and, within one, its set anchor rows in increasing order, reading
// the map as the removals so far have left it; that is every line's own order, and with one
// thread the order of all removals, which the window's pauses show.

// Within one anchor column a removal at (k, j) never touches the points that later tests of
// the same anchor read ((k', j) for k' > k, and other rows), so the removals of 64 anchor rows
// are found at once from the map as the anchor found it, into removed[k - i - 1].
std::uint64_t RowRemovals(const PassMap& map, std::int64_t density, std::int64_t i,
                          std::int64_t stripe, std::uint64_t anchors,
                          std::vector<std::uint64_t>& removed) {
    std::uint64_t any = 0;
    for (std::int64_t k = i + 1; k <= i + density - 1; ++k) {
        const std::uint64_t bits = anchors & map.stripe(k, stripe) & map.stripe(k + 1, stripe);
        removed[static_cast<std::size_t>(k - i - 1)] = bits;
        any |= bits;
    }
    return any;
}

// The removals made in the plain order, rows in order, then along each row.
void ThinPassRows(const PassMap& map, std::int64_t density) {
    std::vector<std::uint64_t> removed(static_cast<std::size_t>(density - 1));  // by k - i - 1
    for (std::int64_t i = 0; i <= map.width() - 1 - density; ++i)
        for (std::int64_t stripe = 0; stripe < map.stripes(); ++stripe) {
            const std::uint64_t anchors = map.stripe(i, stripe);
            if (anchors == 0) continue;
            for (std::uint64_t any = RowRemovals(map, density, i, stripe, anchors, removed);
                 any != 0; any &= any - 1) {
                const int bit = std::countr_zero(any);
                for (std::int64_t k = i + 1; k <= i + density - 1; ++k)
                    if (removed[static_cast<std::size_t>(k - i - 1)] >> bit & 1)
                        map.remove(k, stripe * 64 + bit, i);
            }
        }
}

// Lines: stripes of 64 rows. Only where no pause shows the order, since an anchor's removals are
// made a column at a time.
void ThinRowStripes(const PassMap& map, std::int64_t density, Range stripes) {
    std::vector<std::uint64_t> removed(static_cast<std::size_t>(density - 1));
    for (std::int64_t stripe = stripes.first; stripe < stripes.last; ++stripe)
        for (std::int64_t i = 0; i <= map.width() - 1 - density; ++i) {
            const std::uint64_t anchors = map.stripe(i, stripe);
            if (anchors == 0 || RowRemovals(map, density, i, stripe, anchors, removed) == 0)
                continue;
            for (std::int64_t k = i + 1; k <= i + density - 1; ++k)
                map.removeAll(k, stripe, removed[static_cast<std::size_t>(k - i - 1)]);
        }
}

// Lines: stripes of 64 rows, each gathered into the column bits first, while it is in the cache.
void GatherAndThinRowStripes(const PassMap& map, std::int64_t density, Range stripes) {
    for (std::int64_t stripe = stripes.first; stripe < stripes.last; ++stripe) {
        map.gather(stripe);
        ThinRowStripes(map, density, {stripe, stripe + 1});
    }
}

// Lines: columns.
void ThinPassColumns(const PassMap& map, std::int64_t density, Range columns) {
    const std::int64_t lastAnchor = map.height() - 1 - density;
    for (std::int64_t i = columns.first; i < columns.last; ++i)
        for (std::int64_t j = map.nextSet(i, 0, lastAnchor); j <= lastAnchor;
             j = map.nextSet(i, j + 1, lastAnchor))
            for (std::int64_t k = j + 1; k <= j + density - 1; ++k)
                if (map.at(i, k) && map.at(i, k + 1)) map.remove(i, k, i);
}

// Lines: j - i + width - 1, 0 .. width + height - 2.
void ThinPassDiagonals(const PassMap& map, std::int64_t h, Range lines) {
    const std::int64_t lastAnchor = map.height() - 1 - h;
    for (std::int64_t i = 0; i <= map.width() - 1 - h; ++i) {
        const std::int64_t last = std::min(lastAnchor, i + lines.last - map.width());
        for (std::int64_t j =
                 map.nextSet(i, std::max<std::int64_t>(0, i + lines.first - map.width() + 1), last);
             j <= last; j = map.nextSet(i, j + 1, last))
            for (std::int64_t w = 1; w <= h - 1; ++w)
                if (map.at(i + w, j + w) && map.at(i + w + 1, j + w + 1))
                    map.remove(i + w, j + w, i);
    }
}

// Lines: i + j, 0 .. width + height - 2. Anchors go towards growing columns while removals go
// towards falling ones, so this pass thins less than the diagonal one; that is the intended
// order.
void ThinPassAntiDiagonals(const PassMap& map, std::int64_t h, Range lines) {
    const std::int64_t lastAnchor = map.height() - 1 - h;
    for (std::int64_t i = h; i <= map.width() - 1; ++i) {
        const std::int64_t last = std::min(lastAnchor, lines.last - 1 - i);
        for (std::int64_t j = map.nextSet(i, std::max<std::int64_t>(0, lines.first - i), last);
             j <= last; j = map.nextSet(i, j + 1, last))
            for (std::int64_t w = 1; w <= h - 1; ++w)
                if (map.at(i - w, j + w) && map.at(i - w - 1, j + w + 1))
                    map.remove(i - w, j + w, i);
    }
}

using Lines = void (*)(const PassMap&, std::int64_t, Range);

// A pass's `count` lines, cut into blocks of whole groups of `grain` lines; `neighbours` when
// lines closer than 64 share column words.
struct LineBlocks {
    std::int64_t count = 0;
    std::int64_t grain = 1;
    bool neighbours = false;
};

// A pass's lines in blocks over the threads, each block whole groups of `grain` lines (so that
// blocks of columns do not share the map's cache lines). With `neighbours` set, lines closer
// than 64 share column words (the diagonals): the grain is then 64 lines, and the even blocks
// run before the odd ones, so two blocks thinned at once are never within 64 lines.
void Spread(Workers& workers, const PassMap& map, std::int64_t spacing, Lines thin,
            LineBlocks blocking) {
    const std::int64_t lines = blocking.count, grain = blocking.grain;
    const std::int64_t rounds = blocking.neighbours ? 2 : 1;
    const std::int64_t groups = (lines + grain - 1) / grain;
    const std::int64_t most = 4 * workers.jobs() * rounds;  // a few per thread, for balance
    const std::int64_t blocks = std::max<std::int64_t>(1, std::min(most, groups));
    const PassMap quiet = map.quiet();
    const ColumnBits::Words before = map.snapshot();
    std::int64_t finished = 0;
    for (std::int64_t round = 0; round < rounds && round < blocks; ++round) {
        const std::int64_t count = (blocks - round + rounds - 1) / rounds;
        workers.forEach(
            count,
            [&](std::int64_t task) {
                const Range part = PartOf(groups, blocks, round + task * rounds);
                thin(quiet, spacing, {part.first * grain, std::min(lines, part.last * grain)});
            },
            [&](std::int64_t done) { map.report(finished + done, blocks); });
        finished += count;
    }
    map.paintRemovedSince(before);
}

enum class PassKind { Rows, Columns, Diagonals, AntiDiagonals };

void ThinPass(Grid& grid, const RunOutputs& outputs, const RunPlan& plan, ColumnBits& bits,
              PassKind kind, std::int64_t spacing) {
    const PassMap map(grid, outputs, plan, bits, static_cast<std::int64_t>(kind));
    if (kind == PassKind::Rows && spacing > map.width() - 1) return;  // no anchor column
    const Lines thin[] = {ThinRowStripes, ThinPassColumns, ThinPassDiagonals,
                          ThinPassAntiDiagonals};
    const std::int64_t lines[] = {map.stripes(), map.width(), map.width() + map.height() - 1,
                                  map.width() + map.height() - 1};
    const auto k = static_cast<std::size_t>(kind);
    if (Workers* workers = plan.parallel())
        Spread(*workers, map, spacing, thin[k],
               {lines[k], kind == PassKind::Rows ? 1 : 64, kind >= PassKind::Diagonals});
    else if (kind == PassKind::Rows && plan.pausing(outputs))
        ThinPassRows(map, spacing);  // the plain order of removals, which the pauses show
    else
        thin[k](map, spacing, {0, lines[k]});
}

// The row pass reads only its own stripe's words, so where no removal is shown on its own (no
// drawing, and no pauses or several threads), each stripe is thinned along its rows as soon as
// it is gathered. Otherwise the bits are gathered first.
void GatherAndThinRows(Grid& grid, const RunOutputs& outputs, const RunPlan& plan, ColumnBits& bits,
                       std::int64_t density) {
    Workers* workers = plan.parallel();
    const bool together = density >= 2 && density <= grid.columns() - 1 && !plan.preview &&
                          (workers != nullptr || !plan.pausing(outputs));
    if (!together) {
        bits.gather(grid.map, workers);
        if (density >= 2) ThinPass(grid, outputs, plan, bits, PassKind::Rows, density);
        return;
    }
    const PassMap map(grid, outputs, plan, bits, static_cast<std::int64_t>(PassKind::Rows));
    if (workers != nullptr)
        Spread(*workers, map, density, GatherAndThinRowStripes, {map.stripes(), 1, false});
    else
        GatherAndThinRowStripes(map, density, {0, map.stripes()});
}

void RunPass(Grid& grid, const RunOutputs& outputs, const RunPlan& plan, PassKind kind,
             std::int64_t spacing) {
    if (spacing < 2) return;
    ColumnBits bits(grid.map);
    if (kind == PassKind::Rows) return GatherAndThinRows(grid, outputs, plan, bits, spacing);
    bits.gather(grid.map, plan.parallel());
    ThinPass(grid, outputs, plan, bits, kind, spacing);
}

}  // namespace

std::uint64_t ThinningBytes(std::int32_t columns, std::int32_t rows, std::int32_t density,
                            bool drawnOnThreads) {
    if (density < 2 && DiagonalSpacing(density) < 2) return 0;  // no pass: no column bits
    return ColumnBits::bytes(columns, rows) * (drawnOnThreads ? 2 : 1);
}

void ThinRows(Grid& grid, std::int64_t density, const RunOutputs& outputs, const RunPlan& plan) {
    RunPass(grid, outputs, plan, PassKind::Rows, density);
}

void ThinColumns(Grid& grid, std::int64_t density, const RunOutputs& outputs, const RunPlan& plan) {
    RunPass(grid, outputs, plan, PassKind::Columns, density);
}

void ThinDiagonals(Grid& grid, std::int64_t spacing, const RunOutputs& outputs,
                   const RunPlan& plan) {
    RunPass(grid, outputs, plan, PassKind::Diagonals, spacing);
}

void ThinAntiDiagonals(Grid& grid, std::int64_t spacing, const RunOutputs& outputs,
                       const RunPlan& plan) {
    RunPass(grid, outputs, plan, PassKind::AntiDiagonals, spacing);
}

void ThinSparkMap(Grid& grid, std::int32_t density, const RunOutputs& outputs,
                  const RunPlan& plan) {
    const std::int64_t spacing = DiagonalSpacing(density);
    if (density < 2 && spacing < 2) return;
    ColumnBits bits(grid.map);  // one copy for all four passes
    GatherAndThinRows(grid, outputs, plan, bits, density);
    if (density >= 2) ThinPass(grid, outputs, plan, bits, PassKind::Columns, density);
    if (spacing >= 2) {
        ThinPass(grid, outputs, plan, bits, PassKind::Diagonals, spacing);
        ThinPass(grid, outputs, plan, bits, PassKind::AntiDiagonals, spacing);
    }
}

}  // namespace sparkburn
