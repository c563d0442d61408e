#include "burnedarea.h"

#include <algorithm>
#include <bit>

namespace sparkburn {

namespace {

using Word = std::uint64_t;

// The bits of pixels [first, last) within word w.
Word spanBits(std::int64_t w, std::int64_t first, std::int64_t last) {
    const std::int64_t from = std::max<std::int64_t>(first - 64 * w, 0);
    const std::int64_t to = std::min<std::int64_t>(last - 64 * w, 64);
    if (from >= to) return 0;
    const Word high = to == 64 ? ~Word{0} : (Word{1} << to) - 1;
    return high & ~((Word{1} << from) - 1);
}

// The words of a row, the bits past the width clear.
Word rowMask(int width, std::int64_t w) { return spanBits(w, 0, width); }

}  // namespace

BurnedArea BurnSparks(const SourcePicture& source, const SparkDisc& disc,
                      const std::vector<WrittenSpark>& sparks) {
    const int width = source.width(), height = source.height();
    BurnedArea area{BlackPlane(width, height), 0};
    for (const WrittenSpark spark : sparks) {
        const PixelSpan rows = disc.rows(spark);
        bool onWhite = false;
        for (std::int64_t y = std::max<std::int64_t>(rows.first, 0);
             y < std::min<std::int64_t>(rows.last, height); ++y) {
            const PixelSpan span = disc.columns(spark, y);
            const std::int64_t first = std::max<std::int64_t>(span.first, 0);
            const std::int64_t last = std::min<std::int64_t>(span.last, width);
            if (first >= last) continue;
            const Word* black = source.blackRow(static_cast<int>(y));
            Word* burned = area.burned.row(static_cast<int>(y));
            for (std::int64_t w = first / 64; w <= (last - 1) / 64; ++w) {
                const Word bits = spanBits(w, first, last);
                burned[w] |= bits;
                if ((bits & ~black[w]) != 0) onWhite = true;
            }
        }
        area.sparksOnWhite += onWhite ? 1 : 0;
    }
    return area;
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
