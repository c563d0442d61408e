#include "thinning.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "jobparameters.h"

namespace sparkburn {

namespace {

// Progress of thinning counts anchor columns over the four passes.
constexpr std::int64_t kPasses = 4;

// The map column by column, one bit per point. Every pass walks the anchors of one column after
// another, which in the row-major map costs a cache miss per point; here a column's set points
// are found 64 at a time. Kept in step with the map by every removal. Takes 1/8 of the map.
class ColumnBits {
public:
    explicit ColumnBits(const TSparkMap& map)
        : m_wordsPerColumn((static_cast<std::int64_t>(map.height()) + 63) / 64),
          m_bits(static_cast<std::size_t>(map.width() * m_wordsPerColumn), 0) {
        // 64 rows at a time, so the rows being gathered stay in the first-level cache.
        for (std::int64_t band = 0; band < m_wordsPerColumn; ++band) {
            std::array<const std::uint8_t*, 64> rows{};
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::int64_t>(64, map.height() - band * 64));
            for (std::size_t t = 0; t < count && t < rows.size(); ++t)
                rows[t] = map.rowPoints(band * 64 + static_cast<std::int64_t>(t));
            const std::int64_t whole = map.width() / 8 * 8;
            for (std::int64_t column = 0; column < whole; column += 8)
                gatherEight(rows, count, column, band);
            for (std::int64_t column = whole; column < map.width(); ++column) {
                std::uint64_t word = 0;
                for (std::size_t t = 0; t < count && t < rows.size(); ++t)
                    word |= std::uint64_t{rows[t][column]} << t;
                m_bits[index(column, band)] = word;
            }
        }
    }

    std::int64_t bands() const { return m_wordsPerColumn; }
    // Rows band * 64 .. band * 64 + 63 of the column, bit r for row band * 64 + r.
    std::uint64_t band(std::int64_t column, std::int64_t band) const { return word(column, band); }
    bool test(std::int64_t column, std::int64_t row) const {
        return (word(column, row >> 6) >> (row & 63) & 1) != 0;
    }
    void clear(std::int64_t column, std::int64_t row) {
        m_bits[index(column, row >> 6)] &= ~(std::uint64_t{1} << (row & 63));
    }
    // The first set row in from..last of the column, or last + 1 when there is none.
    std::int64_t nextSet(std::int64_t column, std::int64_t from, std::int64_t last) const {
        if (from > last) return last + 1;
        std::int64_t band = from >> 6;
        std::uint64_t bits = word(column, band) & (~std::uint64_t{0} << (from & 63));
        while (bits == 0) {
            if (++band > last >> 6) return last + 1;
            bits = word(column, band);
        }
        const std::int64_t row = band * 64 + std::countr_zero(bits);
        return row <= last ? row : last + 1;
    }

private:
    // The words of the band for columns column..column + 7: eight rows at a time, the 8 x 8
    // flags become one bit matrix, which is transposed so that each column's eight bits are
    // one byte.
    void gatherEight(const std::array<const std::uint8_t*, 64>& rows, std::size_t count,
                     std::int64_t column, std::int64_t band) {
        std::array<std::uint64_t, 8> words{};
        for (std::size_t first = 0; first < count; first += 8) {
            std::uint64_t matrix = 0;  // bit 8 r + c: row first + r, column column + c
            for (std::size_t r = 0; r < 8 && first + r < count; ++r)
                matrix |= std::uint64_t{flagsOfEight(rows[first + r] + column)} << (8 * r);
            matrix = transposed(matrix);  // now bit 8 c + r
            for (std::size_t c = 0; c < 8; ++c) words[c] |= (matrix >> (8 * c) & 0xFF) << first;
        }
        for (std::size_t c = 0; c < 8; ++c)
            m_bits[index(column + static_cast<std::int64_t>(c), band)] = words[c];
    }

    // Bit c is flag c of eight 0/1 flags. The multiplication moves the low bit of byte c to
    // bit 56 + c and nothing else there, with no carries (the classic bit-gathering product).
    static std::uint8_t flagsOfEight(const std::uint8_t* flags) {
        std::uint64_t bytes = 0;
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

    std::size_t index(std::int64_t column, std::int64_t band) const {
        return static_cast<std::size_t>(column * m_wordsPerColumn + band);
    }
    std::uint64_t word(std::int64_t column, std::int64_t band) const {
        return m_bits[index(column, band)];
    }

    std::int64_t m_wordsPerColumn;
    std::vector<std::uint64_t> m_bits;
};

// One pass's view of the map: reads go to the column bits, removals to both copies and the
// outputs.
class PassMap {
public:
    PassMap(Grid& grid, const RunOutputs& outputs, ColumnBits& bits, std::int64_t pass)
        : m_grid(grid),
          m_outputs(outputs),
          m_bits(bits),
          m_done(pass * grid.columns()),
          m_total(kPasses * grid.columns()),
          m_drawing(outputs.drawing()),
          m_pausing(outputs.pausing()) {}

    std::int64_t width() const { return m_grid.columns(); }
    std::int64_t height() const { return m_grid.rows(); }
    bool at(std::int64_t column, std::int64_t row) const { return m_bits.test(column, row); }
    std::int64_t bands() const { return m_bits.bands(); }
    std::uint64_t band(std::int64_t column, std::int64_t band) const {
        return m_bits.band(column, band);
    }
    std::int64_t nextSet(std::int64_t column, std::int64_t from, std::int64_t last) const {
        return m_bits.nextSet(column, from, last);
    }

    void remove(std::int64_t column, std::int64_t row, std::int64_t anchorColumn) const {
        m_bits.clear(column, row);
        m_grid.map.set(column, row, false);
        if (m_drawing)
            m_outputs.preview.setPixel(m_grid.pixelOf[column], m_grid.pixelOf[row], kGreen);
        if (m_pausing) m_outputs.pause(RunStage::Thinning, m_done + anchorColumn, m_total);
    }

private:
    Grid& m_grid;
    const RunOutputs& m_outputs;
    ColumnBits& m_bits;
    std::int64_t m_done;
    std::int64_t m_total;
    bool m_drawing;
    bool m_pausing;  // a pause after every removal, unless no pause does anything
};

// Each loop below visits anchor columns in increasing order and, within one, its set anchor
// rows in increasing order, reading the map as the removals so far have left it.

// Within one anchor column a removal at (k, j) never touches the points that later tests of
// the same anchor read ((k', j) for k' > k, and other rows), so the removals of 64 anchor rows
// are found at once from the map as the anchor found it, then made in the plain order.
void thinRows(const PassMap& map, std::int64_t density) {
    if (density > map.width() - 1) return;                                      // no anchor column
    std::vector<std::uint64_t> removed(static_cast<std::size_t>(density - 1));  // by k - i - 1
    for (std::int64_t i = 0; i <= map.width() - 1 - density; ++i)
        for (std::int64_t band = 0; band < map.bands(); ++band) {
            const std::uint64_t anchors = map.band(i, band);
            if (anchors == 0) continue;
            std::uint64_t any = 0;
            for (std::int64_t k = i + 1; k <= i + density - 1; ++k) {
                const std::uint64_t bits = anchors & map.band(k, band) & map.band(k + 1, band);
                removed[static_cast<std::size_t>(k - i - 1)] = bits;
                any |= bits;
            }
            for (; any != 0; any &= any - 1) {  // rows in order, then along each row
                const int bit = std::countr_zero(any);
                for (std::int64_t k = i + 1; k <= i + density - 1; ++k)
                    if (removed[static_cast<std::size_t>(k - i - 1)] >> bit & 1)
                        map.remove(k, band * 64 + bit, i);
            }
        }
}

void thinColumns(const PassMap& map, std::int64_t density) {
    const std::int64_t lastAnchor = map.height() - 1 - density;
    for (std::int64_t i = 0; i < map.width(); ++i)
        for (std::int64_t j = map.nextSet(i, 0, lastAnchor); j <= lastAnchor;
             j = map.nextSet(i, j + 1, lastAnchor))
            for (std::int64_t k = j + 1; k <= j + density - 1; ++k)
                if (map.at(i, k) && map.at(i, k + 1)) map.remove(i, k, i);
}

void thinDiagonals(const PassMap& map, std::int64_t h) {
    const std::int64_t lastAnchor = map.height() - 1 - h;
    for (std::int64_t i = 0; i <= map.width() - 1 - h; ++i)
        for (std::int64_t j = map.nextSet(i, 0, lastAnchor); j <= lastAnchor;
             j = map.nextSet(i, j + 1, lastAnchor))
            for (std::int64_t w = 1; w <= h - 1; ++w)
                if (map.at(i + w, j + w) && map.at(i + w + 1, j + w + 1))
                    map.remove(i + w, j + w, i);
}

// Anchors go towards growing columns while removals go towards falling ones, so this pass
// thins less than the diagonal one; that is the intended order.
void thinAntiDiagonals(const PassMap& map, std::int64_t h) {
    const std::int64_t lastAnchor = map.height() - 1 - h;
    for (std::int64_t i = h; i <= map.width() - 1; ++i)
        for (std::int64_t j = map.nextSet(i, 0, lastAnchor); j <= lastAnchor;
             j = map.nextSet(i, j + 1, lastAnchor))
            for (std::int64_t w = 1; w <= h - 1; ++w)
                if (map.at(i - w, j + w) && map.at(i - w - 1, j + w + 1))
                    map.remove(i - w, j + w, i);
}

using Pass = void (*)(const PassMap&, std::int64_t);

void runPass(Grid& grid, const RunOutputs& outputs, Pass pass, std::int64_t index,
             std::int64_t spacing) {
    if (spacing < 2) return;
    ColumnBits bits(grid.map);
    pass(PassMap(grid, outputs, bits, index), spacing);
}

}  // namespace

void ThinRows(Grid& grid, std::int64_t density, const RunOutputs& outputs) {
    runPass(grid, outputs, thinRows, 0, density);
}

void ThinColumns(Grid& grid, std::int64_t density, const RunOutputs& outputs) {
    runPass(grid, outputs, thinColumns, 1, density);
}

void ThinDiagonals(Grid& grid, std::int64_t spacing, const RunOutputs& outputs) {
    runPass(grid, outputs, thinDiagonals, 2, spacing);
}

void ThinAntiDiagonals(Grid& grid, std::int64_t spacing, const RunOutputs& outputs) {
    runPass(grid, outputs, thinAntiDiagonals, 3, spacing);
}

void ThinSparkMap(Grid& grid, std::int32_t density, const RunOutputs& outputs) {
    const std::int64_t spacing = DiagonalSpacing(density);
    if (density < 2 && spacing < 2) return;
    ColumnBits bits(grid.map);  // one copy for all four passes
    if (density >= 2) {
        thinRows(PassMap(grid, outputs, bits, 0), density);
        thinColumns(PassMap(grid, outputs, bits, 1), density);
    }
    if (spacing >= 2) {
        thinDiagonals(PassMap(grid, outputs, bits, 2), spacing);
        thinAntiDiagonals(PassMap(grid, outputs, bits, 3), spacing);
    }
}

}  // namespace sparkburn
