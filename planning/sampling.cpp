#include "sampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "allocationslack.h"
#include "blackplane.h"
#include "jobparameters.h"
#include "workers.h"

namespace sparkburn {

namespace {

using Word = std::uint64_t;

// The n lowest bits, 0 <= n <= 64.
Word LowBits(std::int64_t n) { return n >= 64 ? ~Word{0} : (Word{1} << n) - 1; }

// Word i of a plane row shifted towards higher x by `shift` pixels: bit x holds pixel x - shift.
Word ShiftedUp(const Word* row, std::int64_t words, std::int64_t i, std::int64_t shift) {
    const std::int64_t from = i - shift / 64, bit = shift % 64;
    const Word high = from >= 0 && from < words ? row[from] << bit : 0;
    const Word low = bit && from >= 1 && from - 1 < words ? row[from - 1] >> (64 - bit) : 0;
    return high | low;
}

// ...towards lower x: bit x holds pixel x + shift (0 past the row).
Word ShiftedDown(const Word* row, std::int64_t words, std::int64_t i, std::int64_t shift) {
    const std::int64_t from = i + shift / 64, bit = shift % 64;
    const Word low = from < words ? row[from] >> bit : 0;
    const Word high = bit && from + 1 < words ? row[from + 1] << (64 - bit) : 0;
    return high | low;
}

// fit[x] &= probe[x - shift] where x > shift (the left probe's strict guard), and
// fit[x] &= probe[x + shift] where x < width - shift (the right probe's); other bits stay.
void AndLeftAndRight(Word* fit, const Word* probe, std::int64_t shift, std::int64_t width,
                     std::int64_t words) {
    for (std::int64_t i = shift / 64; i < words; ++i) {
        Word left = ShiftedUp(probe, words, i, shift);
        if (i == shift / 64) left |= LowBits(shift % 64 + 1);  // x <= shift: not tested
        fit[i] &= left;
    }
    const std::int64_t tested = width - shift;  // x < tested
    for (std::int64_t i = 0; i < words && 64 * i < tested; ++i) {
        Word right = ShiftedDown(probe, words, i, shift);
        if (tested < 64 * i + 64) right |= ~LowBits(tested - 64 * i);
        fit[i] &= right;
    }
}

void AndWith(Word* fit, const Word* probe, std::int64_t words) {
    for (std::int64_t i = 0; i < words; ++i) fit[i] &= probe[i];
}

// SpotFits for every pixel of picture row y at once, a probe at a time over whole words of the
// row: bit x of fit is set where the spot centred on (x, y) lies on black. Every guard is
// strict, as there.
void FitOneRow(const SourcePicture& source, std::int32_t y, std::int32_t radius,
               std::int32_t diagonal, std::vector<Word>& fit) {
    const std::int64_t width = source.width(), height = source.height();
    const auto words = static_cast<std::int64_t>(fit.size());
    const Word* centre = source.blackRow(y);  // first, as the probe by probe test does
    std::copy_n(centre, fit.size(), fit.begin());
    AndLeftAndRight(fit.data(), centre, radius, width, words);
    if (y > radius) AndWith(fit.data(), source.blackRow(y - radius), words);
    if (y < height - radius) AndWith(fit.data(), source.blackRow(y + radius), words);
    if (y > diagonal)
        AndLeftAndRight(fit.data(), source.blackRow(y - diagonal), diagonal, width, words);
    if (y < height - diagonal)
        AndLeftAndRight(fit.data(), source.blackRow(y + diagonal), diagonal, width, words);
}

// Paints the fitting centres of a sampled row red, left to right; stretches with none are
// passed eight points at a time.
void MarkFitting(const std::uint8_t* points, std::int32_t end, const PixelTable& pixelOf,
                 std::int32_t y, PreviewCanvas& preview) {
    std::int32_t column = 0;
    while (column < end) {
        std::uint64_t eight = 0;
        if (end - column >= 8) std::memcpy(&eight, points + column, sizeof eight);
        if (end - column >= 8 && eight == 0) {
            column += 8;
            continue;
        }
        if (points[column]) preview.setPixel(pixelOf[column], y, kRed);
        ++column;
    }
}

// The number of grid columns whose centres lie inside the picture.
std::int32_t ColumnsInside(const PixelTable& pixelOf, std::int32_t columns, std::int32_t width) {
    // PixelOf grows with the index.
    const auto first = pixelOf.begin();
    const auto end =
        std::partition_point(first, first + columns, [&](std::int32_t x) { return x < width; });
    return static_cast<std::int32_t>(end - first);
}

}  // namespace

std::int32_t DiagonalProbe(std::int32_t radius) {
    const long double cosine = std::cos(std::numbers::pi_v<long double> / 4);
    return static_cast<std::int32_t>(RoundHalfEven(radius * cosine));
}

bool SpotFits(const SourcePicture& source, std::int32_t x, std::int32_t y, std::int32_t radius) {
    const std::int64_t w = source.width(), h = source.height();
    const std::int64_t r = radius, d = DiagonalProbe(radius);
    auto black = [&](std::int64_t px, std::int64_t py) {
        return IsBlackAt(source.blackRow(static_cast<int>(py)), px);
    };
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    if (!black(x, y)) return false;
    const struct {
        bool tested;
        std::int64_t px, py;
    } probes[] = {
        {x > r, x - r, y},                       // left
        {y > r, x, y - r},                       // up
        {x < w - r, x + r, y},                   // right
        {y < h - r, x, y + r},                   // down
        {x > d && y > d, x - d, y - d},          // up-left
        {x > d && y < h - d, x - d, y + d},      // down-left
        {x < w - d && y < h - d, x + d, y + d},  // down-right
        {x < w - d && y > d, x + d, y - d},      // up-right
    };
    for (const auto& probe : probes)
        if (probe.tested && !black(probe.px, probe.py)) return false;
    return true;
}

namespace {

// What every grid row of one sampling needs.
struct SampledRows {
    const SourcePicture& source;
    std::int32_t radius;
    std::int32_t diagonal;
    std::int32_t inside;  // grid columns whose centres lie inside the picture
    Grid& grid;
};

// The eight flags (0 or 1 bytes) of every byte of a row's bits, lowest bit first.
struct ByteFlags {
    std::uint64_t of[256];
    constexpr ByteFlags() : of() {
        for (unsigned byte = 0; byte < 256; ++byte)
            for (unsigned bit = 0; bit < 8; ++bit)
                of[byte] |= std::uint64_t{(byte >> bit) & 1} << (8 * bit);
    }
};
constexpr ByteFlags kByteFlags;

// A sampled row's scratch, one for each thread that samples: its fitting bits, `words` words,
// and the same as one flag per pixel for looking up.
struct FitRow {
    explicit FitRow(std::size_t words) : bits(words), flags(flagCount(words)) {}
    static std::size_t flagCount(std::size_t words) { return 8 * sizeof(Word) * words; }
    // What one costs, its two buffers with the allocator's slack.
    static std::uint64_t bytes(std::size_t words) {
        const std::uint64_t bits = sizeof(Word) * words;
        const std::uint64_t flags = sizeof(std::uint8_t) * flagCount(words);
        return bits + AllocationSlack(bits) + flags + AllocationSlack(flags);
    }
    std::vector<Word> bits;
    std::vector<std::uint8_t> flags;
};

void SpreadToFlags(FitRow& fit) {
    std::uint8_t* flags = fit.flags.data();
    for (const Word word : fit.bits)
        for (int byte = 0; byte < 8; ++byte, flags += 8) {
            const std::uint64_t eight = kByteFlags.of[(word >> (8 * byte)) & 0xFF];
            std::memcpy(flags, &eight, sizeof eight);
        }
}

// points[i] = flags[pixels[i]] for i < count, eight points to a store.
void LookUp(const std::uint8_t* flags, const std::int32_t* pixels, std::int32_t count,
            std::uint8_t* points) {
    std::int32_t i = 0;
    for (; count - i >= 8; i += 8) {
        std::uint64_t eight = 0;
        for (int k = 0; k < 8; ++k) eight |= std::uint64_t{flags[pixels[i + k]]} << (8 * k);
        std::memcpy(points + i, &eight, sizeof eight);
    }
    for (; i < count; ++i) points[i] = flags[pixels[i]];
}

// Samples grid row `row` into the map.
void SampleRow(const SampledRows& sampled, std::int32_t row, FitRow& fit) {
    const PixelTable& pixelOf = sampled.grid.pixelOf;
    TSparkMap& map = sampled.grid.map;
    std::uint8_t* points = map.rowPoints(row);
    std::int32_t written = 0;
    if (sampled.inside > 0 && pixelOf[row] < sampled.source.height()) {
        FitOneRow(sampled.source, pixelOf[row], sampled.radius, sampled.diagonal, fit.bits);
        SpreadToFlags(fit);
        LookUp(fit.flags.data(), pixelOf.data(), sampled.inside, points);
        written = sampled.inside;
    }
    // centres beyond the picture never fit
    std::fill(points + written, points + map.width(), std::uint8_t{0});
}

// Draws the sampled row's fitting centres, when the row lies on the picture.
void MarkRow(const SampledRows& sampled, std::int32_t row, PreviewCanvas& preview) {
    const PixelTable& pixelOf = sampled.grid.pixelOf;
    if (sampled.inside == 0 || pixelOf[row] >= sampled.source.height()) return;
    MarkFitting(sampled.grid.map.rowPoints(row), sampled.inside, pixelOf, pixelOf[row], preview);
}

// Parts of the grid's rows (PartOf), a few per thread so that uneven parts even out.
constexpr std::int64_t kPartsPerJob = 4;

void SampleInParts(const SampledRows& sampled, const RunOutputs& outputs, bool drawing,
                   Workers& workers) {
    const std::int32_t rows = sampled.grid.rows();
    const std::int64_t parts = std::min<std::int64_t>(rows, workers.jobs() * kPartsPerJob);
    const std::size_t words = BlackPlane::wordsPerRow(sampled.source.width());
    workers.forEach(
        parts,
        [&](std::int64_t part) {
            FitRow fit(sampled.inside > 0 ? words : 0);
            const Range range = PartOf(rows, parts, part);
            for (std::int64_t row = range.first; row < range.last; ++row)
                SampleRow(sampled, static_cast<std::int32_t>(row), fit);
        },
        [&](std::int64_t done) {
            outputs.pause(RunStage::Sampling, PartOf(rows, parts, done - 1).last, rows);
        });
    // The marks go on in the order of one thread's run, row by row.
    if (drawing)
        for (std::int32_t row = 0; row < rows; ++row) MarkRow(sampled, row, outputs.preview);
}

}  // namespace

std::uint64_t SamplingBytes(int width, int jobs) {
    return static_cast<std::uint64_t>(jobs) * FitRow::bytes(BlackPlane::wordsPerRow(width));
}

void SampleSparkMap(const SourcePicture& source, std::int32_t radius, Grid& grid,
                    const RunOutputs& outputs, const RunPlan& plan) {
    const std::int32_t rows = grid.rows();
    // A grid without columns or without rows has no points, and its pixel table is empty.
    const bool points = grid.columns() > 0 && rows > 0;
    const SampledRows sampled{
        source, radius, DiagonalProbe(radius),
        points ? ColumnsInside(grid.pixelOf, grid.columns(), source.width()) : 0, grid};
    const bool drawing = plan.preview;
    if (Workers* workers = plan.parallel(); workers && rows > 1) {
        SampleInParts(sampled, outputs, drawing, *workers);
        return;
    }
    FitRow fit(sampled.inside > 0 ? BlackPlane::wordsPerRow(source.width()) : 0);
    for (std::int32_t row = 0; row < rows; ++row) {
        SampleRow(sampled, row, fit);
        if (drawing) MarkRow(sampled, row, outputs.preview);
        outputs.pause(RunStage::Sampling, row + 1, rows);
    }
}

}  // namespace sparkburn
