#pragma once
// The cover plan's candidates and what their gains are counted on: the lattice of positions, the
// bit planes in stripes of 8 rows with their margin, and the Planner, which holds the black
// still to burn and counts a spark's gain. The Planner's visits of a disc's words are templates
// here, so that every pass that walks discs (the greedy, the pruning, the swaps and the nudges)
// has them inlined; PlanGain, the one count built for two processors, is called across files.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "allocationslack.h"
#include "blackplane.h"
#include "discpatterns.h"
#include "sparkdisc.h"
#include "workers.h"

namespace sparkburn::cover {

using Word = std::uint64_t;

inline std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return (a - FloorMod(a, b)) / b; }

// The hundredths a word writes for a position of `hundredths`: the same below 1000 mm; from
// there on FormatFixed's five digits keep a tenth, then a millimetre, then fewer.
std::int32_t AsWrittenFar(std::int64_t hundredths);
inline std::int32_t AsWritten(std::int64_t hundredths) {
    if (hundredths > -100000 && hundredths < 100000) return static_cast<std::int32_t>(hundredths);
    return AsWrittenFar(hundredths);
}

// The candidates: X hundredths firstX + step * i, Y hundredths topY - step * j, each where its
// words put it. Candidate (i, j) has the index j * 2^shift + i, 2^shift the least power of two
// not below the columns: a division by the columns for every gain cost more than the gain's
// own count.
struct Lattice {
    std::int64_t firstX = 0;
    std::int64_t topY = 0;
    std::int64_t step = 1;
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    int shift = 0;

    std::int64_t index(std::int64_t i, std::int64_t j) const { return (j << shift) | i; }
    // One more than the largest index.
    std::int64_t indices() const { return rows << shift; }
    WrittenSpark at(std::int64_t index) const {
        return {AsWritten(firstX + step * (index & ((std::int64_t{1} << shift) - 1))),
                AsWritten(topY - step * (index >> shift))};
    }
};

// Positions from the picture's left edge to its right, from its top to its bottom.
Lattice LatticeFor(const SourcePicture& source, SparkFrame frame, std::int64_t step);

// A bit a pixel in stripes of 8 rows, a stripe's words column by column: the 8 rows' words of the
// same 64 pixels side by side, a cache line, so that a disc of spot 400 (10 rows) reads 2 or 3
// lines where a plane row by row reads 10 or more, each a row's width from the next. Around the
// picture lies a margin wider than any disc of a position within the picture reaches (`rows`
// above and below, `words` left and right, and one word more on the right), so that a disc's
// words are read and written without a test of the picture's edges. Rows and words are counted
// from the margin's top left corner.
struct Margin {
    std::int64_t rows = 0;
    std::int64_t words = 0;
    // The margin of a disc: its reach is at most radius / pixel + 1 pixels from its position.
    static Margin of(const SparkDisc& disc) {
        const std::int64_t reach = disc.radius() / (254 * disc.frame().scale) + 2;
        return {reach, (reach + 63) / 64};
    }
};

class BandedBits {
public:
    static constexpr std::size_t kStride = 8;
    BandedBits(std::int64_t width, std::int64_t height, Margin margin, Word fill)
        : m_margin(margin),
          m_across(across(width, margin)),
          m_words(bytes(width, height, margin) / sizeof(Word), fill) {}
    static std::uint64_t bytes(std::int64_t width, std::int64_t height, Margin margin) {
        return static_cast<std::uint64_t>((height + 2 * margin.rows + 7) / 8) * kStride *
               across(width, margin) * sizeof(Word);
    }
    std::size_t at(std::int64_t row, std::int64_t word) const {
        return static_cast<std::size_t>(row >> 3) * kStride * m_across +
               static_cast<std::size_t>(word) * kStride + static_cast<std::size_t>(row & 7);
    }
    // The word of pixel (x, y) of the picture, x >= 0.
    std::size_t atPixel(std::int64_t x, std::int64_t y) const {
        return at(y + m_margin.rows, (x >> 6) + m_margin.words);
    }
    Word& operator[](std::size_t at) { return m_words[at]; }
    Word operator[](std::size_t at) const { return m_words[at]; }
    const std::vector<Word>& words() const { return m_words; }

private:
    static std::size_t across(std::int64_t width, Margin margin) {
        return BlackPlane::wordsPerRow(static_cast<int>(width)) +
               static_cast<std::size_t>(2 * margin.words + 1);
    }
    Margin m_margin;
    std::size_t m_across;
    std::vector<Word> m_words;
};
inline constexpr std::size_t kStride = BandedBits::kStride;

// Asks for the bytes [begin, begin + bytes) ahead of their use, line by line of the cache.
inline void PrefetchBytes(const void* begin, std::size_t bytes) {
    const auto* at = static_cast<const char*>(begin);
    for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(at + offset);
    if (bytes > 0) __builtin_prefetch(at + bytes - 1);  // the last line, when not aligned
}

// A buffer of `bytes` with what the allocator takes beyond.
inline std::uint64_t Held(std::uint64_t bytes) { return bytes + AllocationSlack(bytes); }

// The candidates with their gains, and the black still to burn.
class Planner {
public:
    Planner(const SourcePicture& source, const SparkDisc& disc, const Lattice& lattice,
            const BlackPlane* before, Workers* workers)
        : m_source(source),
          m_disc(disc),
          m_lattice(lattice),
          m_margin(Margin::of(disc)),
          m_open(source.width(), source.height(), m_margin, 0),
          m_black(source.width(), source.height(), m_margin, ~Word{0}),
          m_targets(source.width(), source.height(), m_margin, 0),
          m_tilesAcross((std::int64_t{source.width()} + 7) / 8),
          m_topPixel(FloorDiv(disc.frame().top, 254 * disc.frame().scale)) {
        if (DiscMasks::fits(disc)) {
            m_masks.emplace(disc, workers);
        } else {
            m_patterns.emplace(disc);
            m_patterns->makeAll(workers);
        }
        const std::size_t words = BlackPlane::wordsPerRow(source.width());
        for (int y = 0; y < source.height(); ++y) {
            const Word* black = source.blackRow(y);
            const Word* burned = before ? before->blackRow(y) : nullptr;
            for (std::size_t w = 0; w < words; ++w) {
                const std::size_t at = m_open.atPixel(64 * static_cast<std::int64_t>(w), y);
                const Word inside = SpanBits(static_cast<std::int64_t>(w), 0, source.width());
                m_black[at] = black[w] | ~inside;  // past the width: outside, free
                m_open[at] = black[w] & inside & (burned ? ~burned[w] : ~Word{0});
                m_targets[at] = m_open[at];
            }
        }
    }

    // The bytes a planner of such a picture and disc holds.
    static std::uint64_t bytes(std::int64_t width, std::int64_t height, const SparkDisc& disc) {
        // the discs in two buffers, each with its slack
        const std::uint64_t discs =
            DiscMasks::fits(disc) ? DiscMasks::bytes(disc) : DiscPatterns::bytes(disc);
        return 3 * Held(BandedBits::bytes(width, height, Margin::of(disc))) + Held(discs) +
               AllocationSlack(discs);
    }

    // Calls visit(at, bits, row, word) for each word of the planes that the spark's disc meets
    // (`at` its place, `row` and `word` from the margin's corner) with the disc's bits in it. A
    // narrow disc's rows give two words each, the second maybe without bits.
    template <class Visit>
    __attribute__((always_inline)) void eachWord(WrittenSpark spark, Visit visit) const {
        if (m_masks) {
            const MaskedDisc disc = m_masks->at(spark);
            const std::int64_t x = disc.left + 64 * m_margin.words;
            const std::int64_t word = x >> 6;
            const int shift = static_cast<int>(x & 63);
            std::int64_t row = disc.top + m_margin.rows;
            for (std::int32_t r = 0; r < disc.rows; ++r, ++row) {
                const std::size_t at = m_open.at(row, word);
                const Word mask = disc.masks[r];
                visit(at, mask << shift, row, word);
                visit(at + kStride, (mask >> 1) >> (63 - shift), row, word + 1);
            }
            return;
        }
        const PlacedDisc placed = m_patterns->at(spark);
        for (const DiscRow* r = placed.begin; r != placed.end; ++r) {
            const std::int64_t row = r->row + placed.dy + m_margin.rows;
            const std::int64_t first = r->first + placed.dx + 64 * m_margin.words;
            const std::int64_t last = r->last + placed.dx + 64 * m_margin.words;
            for (std::int64_t w = first / 64; w <= (last - 1) / 64; ++w)
                visit(m_open.at(row, w), SpanBits(w, first, last), row, w);
        }
    }

    // The black not yet burned that the spark would burn; -1 when it reaches white (checked
    // when `checkWhite`). Inline, so that planGain's copies each have it with their own
    // population count.
    __attribute__((always_inline)) std::int64_t gainHere(WrittenSpark spark,
                                                         bool checkWhite) const {
        std::int64_t total = 0;
        Word white = 0;
        eachWord(spark, [&](std::size_t at, Word bits, std::int64_t, std::int64_t) {
            total += std::popcount(m_open[at] & bits);
            if (checkWhite) white |= bits & ~m_black[at];
        });
        return white != 0 ? -1 : total;
    }

    const Lattice& lattice() const { return m_lattice; }
    const SparkDisc& disc() const { return m_disc; }
    std::int64_t width() const { return m_source.width(); }
    std::int64_t height() const { return m_source.height(); }

    // The black pixels still to burn.
    std::int64_t toBurn() const {
        std::int64_t count = 0;
        for (const Word word : m_open.words()) count += std::popcount(word);
        return count;
    }

    // A pixel's place among counts of a byte a pixel: in tiles of 8 x 8 pixels, a cache line
    // each, row after row of tiles, so that a disc of spot 400 (10 x 10 pixels) reads about 4
    // lines, not 10 a row's width apart.
    static std::uint64_t tiledPixels(std::int64_t width, std::int64_t height) {
        return static_cast<std::uint64_t>((width + 7) / 8) *
               static_cast<std::uint64_t>((height + 7) / 8) * 64;
    }
    std::size_t tiled(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>((((y >> 3) * m_tilesAcross + (x >> 3)) << 6) |
                                        ((y & 7) << 3) | (x & 7));
    }

    // Calls visit(pixel, x, y) for every pixel (x, y) of the spark's disc that was black and not
    // burned before the plan, `pixel` its tiled place.
    template <class Visit>
    void eachTargetAt(WrittenSpark spark, Visit visit) const {
        eachWord(spark, [&](std::size_t at, Word bits, std::int64_t row, std::int64_t word) {
            const std::int64_t x = 64 * (word - m_margin.words), y = row - m_margin.rows;
            for (Word targets = bits & m_targets[at]; targets != 0; targets &= targets - 1) {
                const std::int64_t column = x + std::countr_zero(targets);
                visit(tiled(column, y), column, y);
            }
        });
    }
    // The same with the tiled place alone.
    template <class Visit>
    void eachTarget(WrittenSpark spark, Visit visit) const {
        eachTargetAt(spark, [&](std::size_t pixel, std::int64_t, std::int64_t) { visit(pixel); });
    }

    // Whether test(pixel) holds for some pixel eachTarget would visit; stops at the first.
    template <class Test>
    bool anyTarget(WrittenSpark spark, Test test) const {
        bool found = false;
        eachWord(spark, [&](std::size_t at, Word bits, std::int64_t row, std::int64_t word) {
            const std::int64_t x = 64 * (word - m_margin.words), y = row - m_margin.rows;
            for (Word targets = bits & m_targets[at]; targets != 0 && !found;
                 targets &= targets - 1)
                found = test(tiled(x + std::countr_zero(targets), y));
        });
        return found;
    }

    // Asks for the words the spark's gain reads, ahead of their use.
    void prefetch(WrittenSpark spark) const {
        if (!m_masks) return;
        m_masks->prefetch(spark);
        // 60 scale units a hundredth, 254 scale a pixel: within a pixel of the spark's, with a
        // division by a constant
        const std::int64_t x = std::max<std::int64_t>(30 * std::int64_t{spark.x} / 127, 0);
        const std::int64_t y = m_topPixel - 30 * std::int64_t{spark.y} / 127 + m_margin.rows;
        const std::int64_t reach = m_margin.rows - 2;  // the disc's, pixels
        for (std::int64_t stripe = (y - reach) >> 3; stripe <= (y + reach) >> 3; ++stripe)
            __builtin_prefetch(m_open.words().data() +
                               m_open.at(8 * stripe, (x >> 6) + m_margin.words));
    }

    // Asks for the words of the black to burn before the plan over pixel rows [y0, y1) and
    // columns [x0, x1) of the picture, ahead of their use.
    void prefetchTargets(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) const {
        const std::int64_t first = (x0 >> 6) + m_margin.words;
        const auto words = static_cast<std::size_t>(((x1 - 1) >> 6) + m_margin.words - first + 1);
        for (std::int64_t row = (y0 + m_margin.rows) & ~std::int64_t{7}; row < y1 + m_margin.rows;
             row += 8)
            PrefetchBytes(&m_targets.words()[m_targets.at(row, first)],
                          words * kStride * sizeof(Word));
    }

    void burn(std::int64_t index) { burnAt(m_lattice.at(index)); }

    void burnAt(WrittenSpark spark) {
        eachWord(spark, [&](std::size_t at, Word bits, std::int64_t, std::int64_t) {
            m_open[at] &= ~bits;
        });
    }

    // Gives pixel (x, y) back to the black still to burn.
    void unburn(std::int64_t x, std::int64_t y) {
        m_open[m_open.atPixel(x, y)] |= Word{1} << (x % 64);
    }

    // Calls visit(index, spark) for every candidate of the lattice's `rows` and `columns` whose
    // position lies on a black pixel or outside the picture, or for all of them when `all`: only
    // those can be feasible when the disc burns the pixel it stands on, which every spot of 1.42
    // pixels or more across does.
    template <class Visit>
    void forEachOnBlack(bool all, Range rows, Range columns, Visit visit) const {
        const std::int64_t pixel = 254 * m_disc.frame().scale;
        for (std::int64_t j = rows.first; j < rows.last; ++j) {
            const WrittenSpark first = m_lattice.at(m_lattice.index(0, j));
            const std::int64_t y = FloorDiv(m_disc.unitY(first), pixel);
            const bool inside = !all && y >= 0 && y < m_source.height();
            // x = 60 scale a / pixel, a = firstX + step i, moved on without a division
            const std::int64_t stride = 60 * m_disc.frame().scale * m_lattice.step;
            std::int64_t units = m_disc.unitX(first) + stride * columns.first;
            for (std::int64_t i = columns.first; i < columns.last; ++i, units += stride) {
                const std::int64_t x = units / pixel;
                if (inside && x < m_source.width() &&
                    (m_black[m_black.atPixel(x, y)] >> (x % 64) & 1) == 0)
                    continue;
                visit(m_lattice.index(i, j),
                      WrittenSpark{AsWritten(first.x + m_lattice.step * i), first.y});
            }
        }
    }

private:
    const SourcePicture& m_source;
    const SparkDisc& m_disc;
    Lattice m_lattice;
    Margin m_margin;
    std::optional<DiscMasks> m_masks;        // the discs of spots up to 2.66 mm
    std::optional<DiscPatterns> m_patterns;  // of larger ones
    BandedBits m_open;                       // black not yet burned
    BandedBits m_black;                      // the picture's, set outside it
    BandedBits m_targets;                    // black not burned before the plan
    std::int64_t m_tilesAcross;              // tiles of 8 x 8 pixels in a row of them
    std::int64_t m_topPixel;                 // the pixel row of Y = 0
};

// The gain of a spark as planner.gainHere counts it; built twice, for processors with a
// population count and without (see its definition).
std::int64_t PlanGain(const Planner& planner, WrittenSpark spark, bool checkWhite);

}  // namespace sparkburn::cover
