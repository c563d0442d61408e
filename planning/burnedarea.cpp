#include "burnedarea.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <optional>

#include "discpatterns.h"
#include "workers.h"

namespace sparkburn {

namespace {

using Word = std::uint64_t;

// The words of a row, the bits past the width clear.
Word RowMask(int width, std::int64_t w) { return SpanBits(w, 0, width); }

}  // namespace

namespace {

// Spots whose 127 x 127 discs take more than this are worked out spark by spark: few sparks.
constexpr std::uint64_t kMostPatternBytes = std::uint64_t(16) << 20;
// Fewer sparks than this are worked out one by one: making their discs would cost more.
constexpr std::size_t kLeastPatternedSparks = 4096;

bool Patterned(const SparkDisc& disc, std::size_t sparks) {
    return sparks >= kLeastPatternedSparks && DiscPatterns::bytes(disc) <= kMostPatternBytes;
}

// Discs up to 64 pixels wide (spots up to 2.66 mm) are looked up as masks, a word a row.
bool Masked(const SparkDisc& disc, std::size_t sparks) {
    return sparks >= kLeastPatternedSparks && DiscMasks::fits(disc);
}

// Marks the pixels [first, last) of one row, which may reach outside the picture, as burned;
// whether any of them is white. Most rows of a disc lie within one word.
inline bool BurnRow(const Word* black, Word* burned, std::int64_t first, std::int64_t last,
                    int width) {
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, width);
    if (first >= last) return false;
    const std::int64_t w = first / 64;
    if (w == (last - 1) / 64) {
        const Word bits = (~Word{0} << (first % 64)) & (~Word{0} >> (63 - (last - 1) % 64));
        burned[w] |= bits;
        return (bits & ~black[w]) != 0;
    }
    bool white = false;
    for (std::int64_t v = w; v <= (last - 1) / 64; ++v) {
        const Word bits = SpanBits(v, first, last);
        burned[v] |= bits;
        if ((bits & ~black[v]) != 0) white = true;
    }
    return white;
}

// Rows of a picture's height at most this many bands apart: each band a task, whose discs' rows
// outside it are left to the task of their own band.
constexpr int kLeastBandRows = 64;

// The discs of all sparks, each row in rows [top, bottom) of the picture alone, so that bands
// burn their own words and nothing is shared but the flags of the sparks that reach white.
class BandBurner {
public:
    // The discs from `masks` where given, else from `patterns` where given, else worked out.
    BandBurner(const SourcePicture& source, const SparkDisc& disc,
               const std::vector<WrittenSpark>& sparks, const DiscMasks* masks,
               const DiscPatterns* patterns, BurnedArea& area)
        : m_disc(disc),
          m_sparks(sparks),
          m_masks(masks),
          m_patterns(patterns),
          m_width(source.width()),
          m_words(static_cast<std::int64_t>(BlackPlane::wordsPerRow(source.width()))),
          m_black(static_cast<std::size_t>(source.height())),
          m_burned(static_cast<std::size_t>(source.height())),
          m_white(std::make_unique<std::atomic<std::uint8_t>[]>(sparks.size())) {
        // looked up once: a row of a disc is then two loads, not a call through the port
        for (int y = 0; y < source.height(); ++y) {
            m_black[static_cast<std::size_t>(y)] = source.blackRow(y);
            m_burned[static_cast<std::size_t>(y)] = area.burned.row(y);
        }
    }

    void burn(std::int64_t top, std::int64_t bottom) {
        for (std::size_t i = 0; i < m_sparks.size(); ++i) {
            bool white = false;
            if (m_masks) {
                white = burnMasked(m_masks->at(m_sparks[i]), top, bottom);
            } else if (m_patterns) {
                white = burnPlaced(m_patterns->at(m_sparks[i]), top, bottom);
            } else {
                white = burnWorkedOut(m_sparks[i], top, bottom);
            }
            // two bands may both find it; a relaxed store of the same value is all they share
            if (white) m_white[i].store(1, std::memory_order_relaxed);
        }
    }

    std::int64_t sparksOnWhite() const {
        std::int64_t count = 0;
        for (std::size_t i = 0; i < m_sparks.size(); ++i)
            count += m_white[i].load(std::memory_order_relaxed);
        return count;
    }

private:
    bool burnAt(std::int64_t y, std::int64_t first, std::int64_t last) const {
        const auto row = static_cast<std::size_t>(y);
        return BurnRow(m_black[row], m_burned[row], first, last, m_width);
    }
    // A disc of masks a word a row: each row's bits moved to the disc's left column, into the
    // word it starts in and the next. A disc that reaches past a side of the picture goes row by
    // row as a span, so that no bit is set outside the picture.
    bool burnMasked(const MaskedDisc& disc, std::int64_t top, std::int64_t bottom) const {
        const std::int64_t first = std::max(disc.top, top);
        const std::int64_t last = std::min(disc.top + disc.rows, bottom);
        if (first >= last) return false;
        if (disc.left < 0 || disc.left + 64 > m_width) {
            bool white = false;
            for (std::int64_t y = first; y < last; ++y) {
                const Word mask = disc.masks[y - disc.top];
                white |= burnAt(y, disc.left + std::countr_zero(mask),
                                disc.left + 64 - std::countl_zero(mask));
            }
            return white;
        }
        const std::int64_t w = disc.left / 64;
        const int shift = static_cast<int>(disc.left % 64);
        const bool two = shift != 0 && w + 1 < m_words;
        Word white = 0;
        for (std::int64_t y = first; y < last; ++y) {
            const Word mask = disc.masks[y - disc.top];
            const auto row = static_cast<std::size_t>(y);
            const Word low = mask << shift;
            m_burned[row][w] |= low;
            white |= low & ~m_black[row][w];
            if (two) {
                const Word high = mask >> (64 - shift);
                m_burned[row][w + 1] |= high;
                white |= high & ~m_black[row][w + 1];
            }
        }
        return white != 0;
    }
    // A disc's rows are contiguous, its first the middle one: a disc of n rows lies within n
    // rows of it, and a band that far off has none of them.
    bool burnPlaced(const PlacedDisc& placed, std::int64_t top, std::int64_t bottom) const {
        const std::int64_t rows = placed.end - placed.begin;
        if (rows == 0) return false;
        const std::int64_t middle = placed.begin->row + placed.dy;
        bool white = false;
        if (middle - rows >= top && middle + rows < bottom) {  // wholly inside the band
            for (const DiscRow* r = placed.begin; r != placed.end; ++r)
                white |= burnAt(r->row + placed.dy, r->first + placed.dx, r->last + placed.dx);
            return white;
        }
        if (middle + rows < top || middle - rows >= bottom) return false;
        for (const DiscRow* r = placed.begin; r != placed.end; ++r) {
            const std::int64_t y = r->row + placed.dy;
            if (y >= top && y < bottom)
                white |= burnAt(y, r->first + placed.dx, r->last + placed.dx);
        }
        return white;
    }
    bool burnWorkedOut(WrittenSpark spark, std::int64_t top, std::int64_t bottom) const {
        const PixelSpan rows = m_disc.rows(spark);
        bool white = false;
        for (std::int64_t y = std::max<std::int64_t>(rows.first, top);
             y < std::min<std::int64_t>(rows.last, bottom); ++y) {
            const PixelSpan span = m_disc.columns(spark, y);
            white |= burnAt(y, span.first, span.last);
        }
        return white;
    }

    const SparkDisc& m_disc;
    const std::vector<WrittenSpark>& m_sparks;
    const DiscMasks* m_masks;
    const DiscPatterns* m_patterns;
    int m_width;
    std::int64_t m_words;                                  // of a row
    std::vector<const Word*> m_black;                      // the picture's rows
    std::vector<Word*> m_burned;                           // the burned plane's rows
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_white;  // of each spark, whether it did
};

int BandsFor(int height, const Workers* workers) {
    const int jobs = workers ? workers->jobs() : 1;
    return std::max(1, std::min(jobs, height / kLeastBandRows));
}

}  // namespace

BurnedArea BurnSparks(const SourcePicture& source, const SparkDisc& disc,
                      const std::vector<WrittenSpark>& sparks, Workers* workers) {
    const int width = source.width(), height = source.height();
    BurnedArea area{BlackPlane(width, height), 0};
    std::optional<DiscMasks> masks;
    std::optional<DiscPatterns> patterns;
    if (Masked(disc, sparks.size())) {
        masks.emplace(disc, workers);
    } else if (Patterned(disc, sparks.size())) {
        patterns.emplace(disc);
        patterns->makeFor(sparks, workers);
    }
    BandBurner burner(source, disc, sparks, masks ? &*masks : nullptr,
                      patterns ? &*patterns : nullptr, area);
    // The discs are marked in bands of rows, each band's on one thread: spread spark by spark,
    // their marks in shared words took atomic operations that cost more than the threads gained.
    // Each band looks at every spark; its own rows are a few of them.
    const int bands = BandsFor(height, workers);
    const auto burnBand = [&](std::int64_t band) {
        burner.burn(height * band / bands, height * (band + 1) / bands);
    };
    if (bands > 1) {
        workers->forEach(bands, burnBand);
    } else {
        burnBand(0);
    }
    area.sparksOnWhite = burner.sparksOnWhite();
    return area;
}

std::uint64_t BurnedAreaBytes(int width, int height, const SparkDisc& disc, std::size_t sparks) {
    // the plane, the rows of the picture and of the plane looked up and a flag a spark, and the
    // patterns
    return BlackPlane::byteSize(width, height) +
           std::uint64_t(std::max(height, 0)) * 2 * sizeof(Word*) + sparks +
           (Masked(disc, sparks)      ? DiscMasks::bytes(disc)
            : Patterned(disc, sparks) ? DiscPatterns::bytes(disc) + DiscPatterns::kPhases
                                      : 0);
}

BurnCount CountBurned(const SourcePicture& source, const BlackPlane& burned,
                      const BlackPlane* also) {
    BurnCount count;
    const int width = source.width();
    const auto words = static_cast<std::int64_t>(BlackPlane::wordsPerRow(width));
    for (int y = 0; y < source.height(); ++y) {
        const Word* black = source.blackRow(y);
        const Word* first = burned.blackRow(y);
        const Word* second = also ? also->blackRow(y) : nullptr;
        for (std::int64_t w = 0; w < words; ++w) {
            const Word mask = RowMask(width, w);
            const Word b = black[w] & mask;
            const Word hit = (first[w] | (second ? second[w] : 0)) & mask;
            count.black += std::popcount(b);
            count.covered += std::popcount(b & hit);
            count.white += std::popcount(~b & hit);
        }
    }
    return count;
}

}  // namespace sparkburn
