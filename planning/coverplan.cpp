#include "coverplan.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "allocationslack.h"
#include "discpatterns.h"
#include "errors.h"
#include "formatfixed.h"
#include "sparkchanges.h"
#include "workers.h"

namespace sparkburn {

namespace {

using Word = std::uint64_t;

std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return (a - FloorMod(a, b)) / b; }

// The hundredths a word writes for a position of `hundredths`: the same below 1000 mm; from
// there on FormatFixed's five digits keep a tenth, then a millimetre, then fewer.
__attribute__((noinline)) std::int32_t AsWrittenFar(std::int64_t hundredths) {
    const std::string text = FormatFixed(static_cast<long double>(hundredths) / 100, 5, 2);
    return WordHundredths(text).value_or(0);  // within 2^21 pixels, 88 m: always a value
}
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
Lattice LatticeFor(const SourcePicture& source, SparkFrame frame, std::int64_t step) {
    Lattice lattice;
    lattice.step = step;
    lattice.firstX = 0;
    const std::int64_t lastX = 127 * std::int64_t{source.width()} / 30;
    // y = (top - 60 scale b) / (254 scale) pixels lies in [0, height]
    const std::int64_t unit = 60 * frame.scale;
    lattice.topY = FloorDiv(frame.top, unit);
    const std::int64_t bottomY =
        -FloorDiv(-(frame.top - 254 * frame.scale * source.height()), unit);
    lattice.columns = lastX / step + 1;
    while ((std::int64_t{1} << lattice.shift) < lattice.columns) ++lattice.shift;
    lattice.rows = lattice.topY >= bottomY ? (lattice.topY - bottomY) / step + 1 : 0;
    return lattice;
}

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
constexpr std::size_t kStride = BandedBits::kStride;

void CheckExact(const SourcePicture& source, SparkFrame frame, std::int32_t spot) {
    constexpr std::int64_t kSide = std::int64_t{1} << 21;
    const std::int64_t width = source.width(), height = source.height();
    const bool fits = width <= kSide && height <= kSide &&
                      frame.scale * (127 * width / 30 + 256) < (std::int64_t{1} << 24) &&
                      std::llabs(frame.top) < (std::int64_t{1} << 29) &&
                      127 * frame.scale * (2 * height + 1) < (std::int64_t{1} << 29);
    if (!fits) throw GridTooLargeError("The picture is too large for a cover plan");
    if (spot > 100000000 || 3 * std::int64_t{spot} * frame.scale >= (std::int64_t{1} << 29))
        throw GridTooLargeError("Spot " + std::to_string(spot) + " is too large for a cover plan");
}

// Asks for the bytes [begin, begin + bytes) ahead of their use, line by line of the cache.
void PrefetchBytes(const void* begin, std::size_t bytes) {
    const auto* at = static_cast<const char*>(begin);
    for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(at + offset);
    if (bytes > 0) __builtin_prefetch(at + bytes - 1);  // the last line, when not aligned
}

// A buffer of `bytes` with what the allocator takes beyond.
std::uint64_t Held(std::uint64_t bytes) { return bytes + AllocationSlack(bytes); }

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

// Built twice, with the processor's population count where it has one and without; the loader
// picks one (not under the sanitizers, whose runtime is not yet set up when it does).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("popcnt", "default")))
#endif
std::int64_t
PlanGain(const Planner& planner, WrittenSpark spark, bool checkWhite) {
    return planner.gainHere(spark, checkWhite);
}

// Candidates in buckets of their last known gain, last in first out, and the buckets by stripes
// of 2^k entries: the feasible candidates in the lattice's order, so a stripe is a band of its
// rows. Of the candidates in the highest bucket, those of the first stripe go first: the greedy
// works down the picture a band at a time rather than all over it. A bucket's candidates lie in
// blocks of a cache line, 14 to a block, so that a take reads the line the next takes read too,
// whatever stripes the greedy visited since: walked as a list of single entries, most gains
// cost a read from memory once the picture's entries no longer fit in the caches, and the cost
// grew faster than the area. A stripe's blocks come from a region of its own, so that the
// stripes fill on any thread, each its own, in the same way.
class GainBuckets {
public:
    static constexpr std::int32_t kPerBlock = 14;

    // For `entries` candidates whose first gains are `least` to `most`; `largest` bounds every
    // gain.
    GainBuckets(std::int64_t largest, std::int64_t entries, std::int64_t least, std::int64_t most)
        : m_levels(largest + 1),
          m_shift(stripeShift(largest, entries)),
          m_entries(entries),
          m_heads(heads(largest, entries), -1),
          m_counts(static_cast<std::size_t>(m_levels), 0),
          m_stripes(stripes(entries, m_shift)),
          m_blocks(blocks(largest, entries, least, most)) {
        std::int64_t first = 0;
        for (std::size_t s = 0; s < m_stripes.size(); ++s) {
            m_stripes[s].first = static_cast<std::int32_t>(first);
            first += regionOf(static_cast<std::int64_t>(s), least, most);
        }
    }
    // The bytes of buckets for so many entries, each buffer with the allocator's slack.
    static std::uint64_t bytes(std::int64_t largest, std::int64_t entries, std::int64_t least,
                               std::int64_t most) {
        const auto stripeCount =
            static_cast<std::uint64_t>(entries >> stripeShift(largest, entries)) + 1;
        return Held(4 * heads(largest, entries)) +
               Held(8 * static_cast<std::uint64_t>(largest + 1)) +
               Held(sizeof(Stripe) * stripeCount) +
               Held(sizeof(Block) * blocks(largest, entries, least, most));
    }
    // Whether the blocks of so many entries can be counted: fewer than 2^31.
    static bool countable(std::int64_t largest, std::int64_t entries, std::int64_t least,
                          std::int64_t most) {
        return blocks(largest, entries, least, most) < (std::uint64_t{1} << 31);
    }

    std::int64_t stripeCount() const { return static_cast<std::int64_t>(m_stripes.size()); }
    // The entries of a stripe, [first, last).
    Range entriesOf(std::int64_t stripe) const {
        return {stripe << m_shift, std::min((stripe + 1) << m_shift, m_entries)};
    }
    // Puts a stripe's candidate in the bucket of its first gain; a stripe's candidates in the
    // order of their entries, each stripe from one thread at a time. Then settle, once.
    void fill(std::int64_t stripe, std::int64_t index, std::int64_t gain) {
        push(stripe, static_cast<std::int32_t>(index), gain);
    }
    // The counts of the buckets after the fill.
    void settle() {
        for (std::int64_t s = 0; s < stripeCount(); ++s)
            for (std::int64_t gain = 0; gain < m_levels; ++gain)
                for (std::int32_t b = m_heads[at(s, gain)]; b >= 0;
                     b = m_blocks[std::size_t(b)].below)
                    m_counts[std::size_t(gain)] += m_blocks[std::size_t(b)].count;
        m_top = m_levels - 1;
        m_stripe = 0;
        anyAbove(0);
    }
    // The candidate last taken back into the bucket of `gain`, below the gain it was taken at.
    void putBack(std::int64_t gain) {
        push(m_takenStripe, m_taken, gain);
        ++m_counts[std::size_t(gain)];
        if (gain > m_top) {
            m_top = gain;
            m_stripe = 0;
        } else if (gain == m_top) {
            m_stripe = std::min(m_stripe, m_takenStripe);
        }
    }
    // The highest bucket's candidate, of its first stripe that has one, the last put there,
    // taken out; -1 when every bucket from `least` up is empty.
    std::int64_t take(std::int64_t least, std::int64_t& gain) {
        if (!anyAbove(least - 1)) return -1;
        while (m_heads[at(m_stripe, m_top)] < 0) ++m_stripe;  // no stripe before has one
        std::int32_t& head = m_heads[at(m_stripe, m_top)];
        Block& block = m_blocks[std::size_t(head)];
        m_taken = block.candidates[--block.count];
        m_takenStripe = m_stripe;
        const std::int32_t below = block.below;
        if (below >= 0) __builtin_prefetch(&m_blocks[std::size_t(below)]);
        if (block.count == 0) {
            release(m_stripe, head);
            head = below;
        }
        --m_counts[std::size_t(m_top)];
        gain = m_top;
        return m_taken;
    }
    // The candidate the next take of the highest bucket gives, if it is of the same stripe; -1
    // when none.
    std::int64_t nextIndex() const {
        const std::int32_t head = m_heads[at(m_stripe, m_top)];
        if (head < 0) return -1;
        const Block& block = m_blocks[std::size_t(head)];
        return block.candidates[block.count - 1];
    }
    // Whether some candidate's last known gain is above `gain`.
    bool anyAbove(std::int64_t gain) {
        while (m_top > gain && m_counts[std::size_t(m_top)] == 0) {
            --m_top;
            m_stripe = 0;
        }
        return m_top > gain;
    }

private:
    // A cache line where the allocator aligns the blocks to its huge pages, as it does every
    // buffer of 2 MiB or more (no alignas: the over-aligned operator new would bypass it).
    struct Block {
        std::int32_t candidates[kPerBlock];
        std::int32_t count;  // of candidates in it
        std::int32_t below;  // the next block of its bucket, or of its stripe's free ones; -1 none
    };
    static_assert(sizeof(Block) == 64);
    struct Stripe {
        std::int32_t first = 0;  // its region's first block
        std::int32_t used = 0;   // blocks of the region handed out
        std::int32_t free = -1;  // blocks given back, a list through `below`
    };

    // Entries of 2^15 to a stripe (a band of about 20 lattice rows on the example board), or
    // more, so that the heads of every stripe's buckets take at most 16 MiB.
    static int stripeShift(std::int64_t largest, std::int64_t entries) {
        int shift = 15;
        while (((entries >> shift) + 1) * (largest + 1) > (std::int64_t{1} << 22)) ++shift;
        return shift;
    }
    static std::size_t heads(std::int64_t largest, std::int64_t entries) {
        return static_cast<std::size_t>(((entries >> stripeShift(largest, entries)) + 1) *
                                        (largest + 1));
    }
    static std::size_t stripes(std::int64_t entries, int shift) {
        return static_cast<std::size_t>((entries >> shift) + 1);
    }
    // The blocks a stripe's buckets may hold at once: its candidates fill all of a bucket's
    // blocks but the head, and a bucket holds some only from `least` to `most`.
    static std::int64_t regionOf(std::int64_t entries, int shift, std::int64_t stripe,
                                 std::int64_t least, std::int64_t most) {
        const std::int64_t in =
            std::max<std::int64_t>(std::min((stripe + 1) << shift, entries) - (stripe << shift), 0);
        return in / kPerBlock + std::min(std::max<std::int64_t>(most - least + 1, 0), in) + 1;
    }
    std::int64_t regionOf(std::int64_t stripe, std::int64_t least, std::int64_t most) const {
        return regionOf(m_entries, m_shift, stripe, least, most);
    }
    static std::uint64_t blocks(std::int64_t largest, std::int64_t entries, std::int64_t least,
                                std::int64_t most) {
        const int shift = stripeShift(largest, entries);
        std::uint64_t total = 0;
        for (std::int64_t s = 0; s <= entries >> shift; ++s)
            total += static_cast<std::uint64_t>(regionOf(entries, shift, s, least, most));
        return total;
    }
    std::size_t at(std::int64_t stripe, std::int64_t gain) const {
        return static_cast<std::size_t>(stripe * m_levels + gain);
    }
    void push(std::int64_t stripe, std::int32_t candidate, std::int64_t gain) {
        std::int32_t& head = m_heads[at(stripe, gain)];
        if (head < 0 || m_blocks[std::size_t(head)].count == kPerBlock) {
            const std::int32_t fresh = acquire(stripe);
            m_blocks[std::size_t(fresh)].count = 0;
            m_blocks[std::size_t(fresh)].below = head;
            head = fresh;
        }
        Block& block = m_blocks[std::size_t(head)];
        block.candidates[block.count++] = candidate;
    }
    std::int32_t acquire(std::int64_t stripe) {
        Stripe& s = m_stripes[std::size_t(stripe)];
        if (s.free >= 0) {
            const std::int32_t block = s.free;
            s.free = m_blocks[std::size_t(block)].below;
            return block;
        }
        assert(static_cast<std::size_t>(s.first + s.used) <
               (stripe + 1 < stripeCount() ? std::size_t(m_stripes[std::size_t(stripe) + 1].first)
                                           : m_blocks.size()));
        return s.first + s.used++;  // never past the region: see regionOf
    }
    void release(std::int64_t stripe, std::int32_t block) {
        Stripe& s = m_stripes[std::size_t(stripe)];
        m_blocks[std::size_t(block)].below = s.free;
        s.free = block;
    }

    std::int64_t m_levels;
    int m_shift;
    std::int64_t m_entries;
    std::vector<std::int32_t> m_heads;   // stripe by stripe, the head block of each gain's bucket
    std::vector<std::int64_t> m_counts;  // candidates of each gain, over all stripes
    std::vector<Stripe> m_stripes;
    std::vector<Block> m_blocks;
    std::int64_t m_top = 0;     // no bucket above holds a candidate
    std::int64_t m_stripe = 0;  // no stripe before holds a candidate in the top bucket
    std::int32_t m_taken = -1;  // the candidate last taken, and its stripe
    std::int64_t m_takenStripe = 0;
};

// Rounds of swaps at most: on the example board at minimum gain 1 and 59712 sparks they make
// 716, 824 and 403 swaps, for 0.15 % more of its black in all; the later ones find less.
constexpr int kSwapRounds = 3;

// The most discs that may cover one pixel: candidates within the disc's reach of it.
std::int64_t OverlapBound(const SparkDisc& disc, std::int64_t step) {
    const std::int64_t stepUnits = 60 * disc.frame().scale * step;
    const std::int64_t across = 2 * disc.radius() / stepUnits + 2;
    return across * across;
}

// The greedy from where it stands until the budget is spent (true) or no candidate burns enough.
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

bool TakeGreedily(Planner& planner, GainBuckets& buckets, std::int64_t least,
                  std::int64_t maxSparks, std::vector<WrittenSpark>& sparks, GreedyProgress& told) {
    const Lattice& lattice = planner.lattice();
    if (static_cast<std::int64_t>(sparks.size()) >= maxSparks) return true;
    std::int64_t gain = 0;
    for (std::int64_t index; (index = buckets.take(least, gain)) >= 0;) {
        if (const std::int64_t ahead = buckets.nextIndex(); ahead >= 0)
            planner.prefetch(lattice.at(ahead));
        const std::int64_t now = PlanGain(planner, lattice.at(index), false);
        if (now < least) continue;
        // still the most when no other candidate may burn more: the others' gains only fall
        if (now < gain && buckets.anyAbove(now)) {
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

// The candidate that burns most now if that is `above` or more, taken out of its bucket with its
// gain; -1 when none does. Those looked at on the way go back to the buckets of their gains,
// unless below `least`.
std::int64_t BestCandidate(const Planner& planner, GainBuckets& buckets, std::int64_t least,
                           std::int64_t above, std::int64_t& gain) {
    std::int64_t bound = 0;
    for (std::int64_t index; (index = buckets.take(above, bound)) >= 0;) {
        gain = PlanGain(planner, planner.lattice().at(index), false);
        if (gain >= above && (gain >= bound || !buckets.anyAbove(gain))) return index;
        if (gain >= least) buckets.putBack(gain);
    }
    return -1;
}

// With the budget spent: while the best candidate burns more than the spark that burns least
// alone, the one takes the other's place (the plan burns more each time, so this ends). Sparks
// are tried from the one that burns least alone; how many were replaced. `counts` holds the
// discs over each pixel and is kept so.
std::int64_t Swap(Planner& planner, GainBuckets& buckets, std::int64_t least,
                  std::vector<WrittenSpark>& sparks, std::vector<std::uint8_t>& counts) {
    const auto alone = [&](WrittenSpark spark) {
        std::int64_t own = 0;
        planner.eachTarget(spark, [&](std::size_t p) { own += counts[p] == 1; });
        return own;
    };
    std::vector<std::pair<std::int64_t, std::size_t>> order;  // (burned alone, spark)
    order.reserve(sparks.size());
    for (std::size_t i = 0; i < sparks.size(); ++i) order.emplace_back(alone(sparks[i]), i);
    std::sort(order.begin(), order.end());
    std::int64_t swapped = 0;
    for (const auto& [was, i] : order) {
        (void)was;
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
        ++swapped;
    }
    return swapped;
}

// Rounds of nudges at most: on pcb_small at 2070 sparks they bring 76.5 % to 77.7 / 77.9 /
// 77.9 %, and ten rounds no more than 0.01 points beyond three.
constexpr int kNudgeRounds = 3;

// Whether a position of the words lies within the lattice's bounds.
bool WithinLattice(const Lattice& lattice, WrittenSpark spark) {
    const std::int64_t lastX = lattice.firstX + lattice.step * (lattice.columns - 1);
    const std::int64_t bottomY = lattice.topY - lattice.step * (lattice.rows - 1);
    return spark.x >= lattice.firstX && spark.x <= lastX && spark.y <= lattice.topY &&
           spark.y >= bottomY;
}

// A moment of the nudges, as its spark's cell sees it: rounds one after another, in each first
// the changes since the last round, then the four colours of cells one after the other, and in
// a cell its looks and touches one after another. Where two moments could touch one tile they
// compare as the times they stand for: the same round's phase, or the same cell's count.
using Moment = std::uint32_t;
constexpr int kMomentCountBits = 26;  // looks and touches a cell may have in one round
Moment MomentOf(int round, int phase, std::uint32_t count) {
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
    // Bytes of the cells' lists, at most: 8 bytes a spark, and 20 a cell of 64 x 64 pixels.
    static std::uint64_t bytes(std::int64_t width, std::int64_t height, std::uint64_t sparks) {
        const auto cells = static_cast<std::uint64_t>((width / 64 + 1) * (height / 64 + 1));
        return 2 * Held(4 * sparks) + 3 * Held(4 * (cells + 1)) + Held(8 * cells);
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
    std::vector<std::int32_t> m_slotOf;  // of each cell, row by row
    std::vector<std::int32_t> m_starts;  // of each slot's sparks in m_sparks
    std::vector<std::int32_t> m_next;    // while sorting, the next place of each slot's
    std::vector<std::int32_t> m_slots;   // of each spark, while sorting
    std::vector<std::int32_t> m_sparks;  // indices of the plan's sparks, slot by slot
};

// Bytes the improvements after the greedy hold besides the planner, the buckets, the sparks,
// the discs over each pixel and the clock's tiles, for `sparks` sparks: every list of a spark
// at once, each in its own buffer (the looks and the next round's while they are carried, 12
// bytes a spark each; a swap round's order, 16; a pruning round's marks, 1; the cells of the
// nudges, which the pruning's rounds sort their sparks into too).
static_assert(sizeof(Touches::Look) == 12);
std::uint64_t ImprovementBytes(std::int64_t width, std::int64_t height, std::uint64_t sparks) {
    std::uint64_t bytes = NudgeCells::bytes(width, height, sparks);
    for (const std::uint64_t perSpark : {12, 12, 16, 1}) bytes += Held(perSpark * sparks);
    return bytes;
}

// What a cell's nudges share: the planner, the discs over each pixel (`counts`, kept so), the
// clock, the cells, and how far a spark may move, in hundredths.
struct Nudging {
    Planner& planner;
    std::vector<std::uint8_t>& counts;
    Touches& touches;
    NudgeCells& cells;
    std::int64_t reach;
};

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

// A round of nudges (the first is 1): every spark that needs a look has one, cell by cell, the
// cells of a colour on `workers` when given. How many moved.
std::int64_t Nudge(const Nudging& n, std::vector<WrittenSpark>& sparks, int round,
                   Workers* workers) {
    NudgeCells& cells = n.cells;
    cells.sort(sparks);
    std::vector<std::int64_t> moved(static_cast<std::size_t>(cells.colour(3).last), 0);
    for (int colour = 0; colour < 4; ++colour) {
        const Range slots = cells.colour(colour);
        const auto nudgeCell = [&](std::int64_t k) {
            const std::int64_t slot = slots.first + k;
            std::uint32_t count = 0;
            cells.eachSpark(slot, [&](std::size_t i) {
                if (NudgeOne(n, sparks[i], round, colour + 1, count, n.touches.look(i)))
                    ++moved[static_cast<std::size_t>(slot)];
            });
        };
        const std::int64_t count = slots.last - slots.first;
        if (workers && workers->jobs() > 1 && count > 1)
            workers->forEach(count, nudgeCell);
        else
            for (std::int64_t k = 0; k < count; ++k) nudgeCell(k);
    }
    std::int64_t total = 0;
    for (const std::int64_t m : moved) total += m;
    return total;
}

// Calls task(slot) for every cell, colour by colour, the cells of a colour on `workers` when
// given: tasks of cells of one colour at once may change the discs' counts around their own
// sparks, since no pixel lies within a disc's reach of two of them.
void EachCellByColour(const NudgeCells& cells, Workers* workers,
                      const std::function<void(std::int64_t)>& task) {
    for (int colour = 0; colour < 4; ++colour) {
        const Range slots = cells.colour(colour);
        const std::int64_t count = slots.last - slots.first;
        const auto cell = [&](std::int64_t k) { task(slots.first + k); };
        if (workers && workers->jobs() > 1 && count > 1)
            workers->forEach(count, cell);
        else
            for (std::int64_t k = 0; k < count; ++k) cell(k);
    }
}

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

// Drops the sparks whose every pixel others burn too; how many. The sparks go cell by cell
// (the nudges' cells, which depend on the spot alone), in a cell the last taken (which burned
// least) first, so that a cell's counts and planes stay at hand and a colour's cells go on the
// threads: the same drops on any number of jobs. `counts` has a byte a pixel and holds the discs
// of the first `counted` sparks; the others' are added first, cell by cell too, and then it
// holds the discs of all that are kept. Every spark kept has a pixel that it alone burns when it
// is looked at, and drops after it only lower the counts, so none is left that others cover.
std::int64_t Prune(const Planner& planner, std::vector<WrittenSpark>& sparks,
                   std::vector<std::uint8_t>& counts, std::size_t& counted, NudgeCells& cells,
                   Workers* workers) {
    cells.sort(sparks);
    if (counted < sparks.size())
        EachCellByColour(cells, workers, [&](std::int64_t slot) {
            PrefetchCell(planner, counts, cells.square(slot));
            cells.eachSpark(slot, [&](std::size_t i) {
                if (i >= counted)
                    planner.eachTarget(sparks[i], [&](std::size_t p) { ++counts[p]; });
            });
        });
    std::vector<std::uint8_t> dropped(sparks.size(), 0);  // a byte each: marked on any thread
    EachCellByColour(cells, workers, [&](std::int64_t slot) {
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

}  // namespace

std::int64_t CandidateStep(std::int32_t spot) {
    return std::clamp<std::int64_t>(spot / 80, 2, 1 << 20);
}

namespace {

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

}  // namespace

CoverPlan PlanCover(const SourcePicture& source, SparkFrame frame, const CoverSettings& settings,
                    const BlackPlane* before, const CoverMeans& means) {
    const std::uint64_t memoryLimit = means.memoryLimit;
    Workers* const workers = means.workers;
    RunProgress* const progress = means.progress;
    CheckExact(source, frame, settings.spot);
    const SparkDisc disc(frame, settings.spot);
    const Lattice lattice = LatticeFor(source, frame, CandidateStep(settings.spot));
    CoverPlan plan;
    std::vector<WrittenSpark>& sparks = plan.sparks;
    if (lattice.rows == 0 || source.width() == 0 || source.height() == 0 || settings.maxSparks <= 0)
        return plan;
    if (lattice.shift > 31 || lattice.indices() >= (std::int64_t{1} << 31))
        throw GridTooLargeError("The picture is too large for a cover plan");
    const std::uint64_t fixed = Planner::bytes(source.width(), source.height(), disc);
    if (fixed > memoryLimit) throw OutOfMemoryError();
    Planner planner(source, disc, lattice, before, workers);
    const std::int64_t largest = std::min<std::int64_t>(
        std::int64_t{source.width()} * source.height(),
        (disc.radius() / (127 * frame.scale) + 2) * (disc.radius() / (127 * frame.scale) + 2) * 4);
    // A disc that may miss the pixel its position lies on: under 1.42 pixels across.
    const std::int64_t pixel = 254 * frame.scale;
    const bool tiny = 2 * disc.radius() * disc.radius() < pixel * pixel;
    const std::int64_t least = std::max<std::int64_t>(settings.minGain, 1);
    const std::uint64_t counting = fixed + FirstGains::bytes(lattice, workers);
    if (counting > memoryLimit) throw OutOfMemoryError();
    const FirstGains first(planner, tiny, least, workers);
    const std::int64_t entries = first.entries();
    if (!GainBuckets::countable(largest, entries, least, first.most()))
        throw GridTooLargeError("The picture is too large for a cover plan");
    // the buckets, the chunks' starts of the first gains, and the sparks, one at most per
    // candidate
    const auto most = static_cast<std::uint64_t>(std::min(entries, settings.maxSparks));
    const std::uint64_t memory = counting +
                                 GainBuckets::bytes(largest, entries, least, first.most()) +
                                 Held(sizeof(WrittenSpark) * most);
    if (memory > memoryLimit) throw OutOfMemoryError();
    sparks.reserve(most);
    GainBuckets buckets(largest, entries, least, first.most());
    first.fill(buckets);
    // The discs over each pixel and the clock's tiles are counted with the rest; the lists of
    // the improvements after the greedy, by the sparks they are for, before each round: a plan
    // whose improvements would not fit stops improving.
    const std::uint64_t improving = memory +
                                    Held(Planner::tiledPixels(source.width(), source.height())) +
                                    Held(Touches::bytes(source.width(), source.height()));
    const bool pruning = OverlapBound(disc, lattice.step) <= 255 && improving <= memoryLimit;
    plan.countedBytes = pruning ? improving : memory;
    std::vector<std::uint8_t> counts(pruning ? Planner::tiledPixels(source.width(), source.height())
                                             : 0);
    // Pruning keeps every pixel burned, so the gains waiting in the buckets stay upper bounds
    // and the greedy goes on where it stopped, into the budget the dropped sparks leave.
    GreedyProgress told{progress, settings.maxSparks, planner.toBurn(), 0};
    // Each step burns more, or as much with fewer sparks, so the rounds end. The counts hold the
    // discs of the first `inCounts` sparks: the greedy adds sparks beyond, the others keep them.
    std::size_t inCounts = 0;
    Touches touches(disc, source.width(), source.height());
    NudgeCells cells(disc, lattice.step / 2, source.width(), source.height());
    const Nudging nudging{planner, counts, touches, cells, lattice.step / 2};
    const auto fits = [&] {
        const std::uint64_t bytes =
            improving + ImprovementBytes(source.width(), source.height(),
                                         std::max({sparks.size(), touches.held(), cells.held()}));
        if (bytes > memoryLimit) return false;
        plan.countedBytes = std::max(plan.countedBytes, bytes);
        return true;
    };
    for (int swaps = 0, nudges = 0;;) {
        const bool spent = TakeGreedily(planner, buckets, least, settings.maxSparks, sparks, told);
        if (!pruning || !fits()) break;
        if (Prune(planner, sparks, counts, inCounts, cells, workers) > 0) continue;
        if (spent && swaps < kSwapRounds && Swap(planner, buckets, least, sparks, counts) > 0) {
            ++swaps;
            continue;
        }
        if (nudges++ == kNudgeRounds) break;
        touches.startRound(sparks, MomentOf(nudges, 0, 1));
        const std::int64_t moved = Nudge(nudging, sparks, nudges, workers);
        if (moved == 0) break;
    }
    return plan;
}

}  // namespace sparkburn
