#include "burnedarea.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "discpatterns.h"
#include "workers.h"

namespace sparkburn {

namespace {

using Word = std::uint64_t;

// The words of a row, the bits past the width clear.
Word rowMask(int width, std::int64_t w) { return SpanBits(w, 0, width); }

}  // namespace

namespace {

// Spots whose 127 x 127 discs take more than this are worked out spark by spark: few sparks.
constexpr std::uint64_t kMostPatternBytes = std::uint64_t(16) << 20;
// Fewer sparks than this are worked out one by one: making their discs would cost more.
constexpr std::size_t kLeastPatternedSparks = 4096;

bool patterned(const SparkDisc& disc, std::size_t sparks) {
    return sparks >= kLeastPatternedSparks && DiscPatterns::Bytes(disc) <= kMostPatternBytes;
}

// Marks the pixels [first, last) of one row, which may reach outside the picture, as burned;
// whether any of them is white.
bool burnRow(const Word* black, Word* burned, std::int64_t first, std::int64_t last, int width) {
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, width);
    bool white = false;
    for (std::int64_t w = first / 64; first < last && w <= (last - 1) / 64; ++w) {
        const Word bits = SpanBits(w, first, last);
        burned[w] |= bits;
        if ((bits & ~black[w]) != 0) white = true;
    }
    return white;
}

}  // namespace

BurnedArea BurnSparks(const SourcePicture& source, const SparkDisc& disc,
                      const std::vector<WrittenSpark>& sparks, Workers* workers) {
    const int width = source.width(), height = source.height();
    BurnedArea area{BlackPlane(width, height), 0};
    std::optional<DiscPatterns> patterns;
    if (patterned(disc, sparks.size())) {
        patterns.emplace(disc);
        patterns->makeFor(sparks, workers);
    }
    // The discs are marked in order on the calling thread: spread over threads, their marks
    // in shared words took atomic operations that cost more than the threads gained.
    for (const WrittenSpark spark : sparks) {
        bool white = false;
        const auto burnAt = [&](std::int64_t y, std::int64_t first, std::int64_t last) {
            if (y < 0 || y >= height) return;
            white |= burnRow(source.blackRow(static_cast<int>(y)),
                             area.burned.row(static_cast<int>(y)), first, last, width);
        };
        if (patterns) {
            const PlacedDisc placed = patterns->at(spark);
            for (const DiscRow* r = placed.begin; r != placed.end; ++r)
                burnAt(r->row + placed.dy, r->first + placed.dx, r->last + placed.dx);
        } else {
            const PixelSpan rows = disc.rows(spark);
            for (std::int64_t y = std::max<std::int64_t>(rows.first, 0);
                 y < std::min<std::int64_t>(rows.last, height); ++y) {
                const PixelSpan span = disc.columns(spark, y);
                burnAt(y, span.first, span.last);
            }
        }
        area.sparksOnWhite += white ? 1 : 0;
    }
    return area;
}

std::uint64_t BurnedAreaBytes(int width, int height, const SparkDisc& disc, std::size_t sparks) {
    return BlackPlane::byteSize(width, height) +
           (patterned(disc, sparks) ? DiscPatterns::Bytes(disc) + DiscPatterns::kPhases : 0);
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
            const Word mask = rowMask(width, w);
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
