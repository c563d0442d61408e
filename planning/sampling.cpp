#include "sampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "blackplane.h"
#include "jobparameters.h"

namespace sparkburn {

namespace {

// Picture rows as black flags, 1 where the pixel is RGB(0,0,0). Sampling walks down the
// picture and every row serves up to five grid rows (as centre, radius or diagonal row), so the
// rows within the probes' reach are kept and each is read from the source once; with a reach
// beyond the slots a row may be read again, which costs time only.
class BlackRows {
public:
    BlackRows(const SourcePicture& source, std::int32_t reach)
        : m_source(source),
          m_width(static_cast<std::size_t>(source.width())),
          m_rowOfSlot(static_cast<std::size_t>(
                          std::clamp<std::int64_t>(2 * std::int64_t{reach} + 2, 1, kMaxSlots)),
                      -1),
          m_flags(m_rowOfSlot.size() * m_width) {}

    // Valid until the next call.
    const std::uint8_t* row(std::int32_t y) {
        const std::size_t slot = static_cast<std::size_t>(y) % m_rowOfSlot.size();
        std::uint8_t* flags = m_flags.data() + slot * m_width;
        if (m_rowOfSlot[slot] != y) {
            const std::uint64_t* bits = m_source.blackRow(y);
            for (std::size_t x = 0; x < m_width; ++x) flags[x] = IsBlackAt(bits, x) ? 1 : 0;
            m_rowOfSlot[slot] = y;
        }
        return flags;
    }

private:
    static constexpr std::int64_t kMaxSlots = 64;
    const SourcePicture& m_source;
    std::size_t m_width;
    std::vector<std::int32_t> m_rowOfSlot;  // the picture row each slot holds, -1 for none
    std::vector<std::uint8_t> m_flags;      // slot after slot, m_width flags each
};

// fit[x] &= flags[x - shift] where x > shift (the left probe's guard), and
// fit[x] &= flags[x + shift] where x < width - shift (the right probe's).
void andLeftAndRight(std::uint8_t* fit, const std::uint8_t* flags, std::int64_t shift,
                     std::int64_t width) {
    for (std::int64_t x = shift + 1; x < width; ++x) fit[x] &= flags[x - shift];
    for (std::int64_t x = 0; x < width - shift; ++x) fit[x] &= flags[x + shift];
}

void andWith(std::uint8_t* fit, const std::uint8_t* flags, std::int64_t width) {
    for (std::int64_t x = 0; x < width; ++x) fit[x] &= flags[x];
}

// SpotFits for every pixel of picture row y at once, a probe at a time over the whole row:
// fit[x] is 1 where the spot centred on (x, y) lies on black. Every guard is strict, as there.
void fitRow(BlackRows& rows, std::int32_t y, std::int32_t height, std::int32_t radius,
            std::int32_t diagonal, std::vector<std::uint8_t>& fit) {
    const auto width = static_cast<std::int64_t>(fit.size());
    const std::uint8_t* centre = rows.row(y);  // first, as the probe by probe test does
    std::copy_n(centre, fit.size(), fit.begin());
    andLeftAndRight(fit.data(), centre, radius, width);
    if (y > radius) andWith(fit.data(), rows.row(y - radius), width);
    if (y < height - radius) andWith(fit.data(), rows.row(y + radius), width);
    if (y > diagonal) andLeftAndRight(fit.data(), rows.row(y - diagonal), diagonal, width);
    if (y < height - diagonal) andLeftAndRight(fit.data(), rows.row(y + diagonal), diagonal, width);
}

// Paints the fitting centres of a sampled row red, left to right; stretches with none are
// passed eight points at a time.
void markFitting(const std::uint8_t* points, std::int32_t end, const PixelTable& pixelOf,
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
std::int32_t columnsInside(const PixelTable& pixelOf, std::int32_t columns, std::int32_t width) {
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

void SampleSparkMap(const SourcePicture& source, std::int32_t radius, Grid& grid,
                    const RunOutputs& outputs) {
    TSparkMap& map = grid.map;
    const PixelTable& pixelOf = grid.pixelOf;
    const std::int32_t height = source.height();
    const std::int32_t diagonal = DiagonalProbe(radius);
    const std::int32_t rows = map.height();
    // A grid without columns or without rows has no points, and its pixel table is empty.
    const bool points = map.width() > 0 && map.height() > 0;
    const std::int32_t inside = points ? columnsInside(pixelOf, map.width(), source.width()) : 0;
    BlackRows blackRows(source, inside > 0 ? radius : 0);
    std::vector<std::uint8_t> fit(inside > 0 ? static_cast<std::size_t>(source.width()) : 0);
    const bool drawing = outputs.drawing();
    for (std::int32_t row = 0; row < rows; ++row) {
        if (inside > 0 && pixelOf[row] < height) {
            const std::int32_t y = pixelOf[row];
            fitRow(blackRows, y, height, radius, diagonal, fit);
            std::uint8_t* points = map.rowPoints(row);
            for (std::int32_t column = 0; column < inside; ++column)
                points[column] = fit[static_cast<std::size_t>(pixelOf[column])];
            if (drawing) markFitting(points, inside, pixelOf, y, outputs.preview);
        }
        outputs.pause(RunStage::Sampling, row + 1, rows);
    }
}

}  // namespace sparkburn
