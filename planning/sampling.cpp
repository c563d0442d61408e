#include "sampling.h"

#include <cmath>
#include <numbers>

#include "jobparameters.h"

namespace sparkburn {

namespace {

inline bool isBlack(std::uint32_t pixel) { return (pixel & 0xFFFFFFu) == kBlack; }

// One picture row, fetched from the source on first use.
class LazyRow {
public:
    LazyRow(const SourcePicture& source, std::int32_t y) : m_source(source), m_y(y) {}
    bool black(std::int32_t x) {
        if (!m_pixels) m_pixels = m_source.row(m_y);
        return isBlack(m_pixels[x]);
    }

private:
    const SourcePicture& m_source;
    std::int32_t m_y;
    const std::uint32_t* m_pixels = nullptr;
};

// Everything one grid row of sampling needs: the five picture rows the probes of a centre row
// can reach (y, y -/+ radius, y -/+ diagonal) and the row-constant halves of the guards.
class SampledRow {
public:
    SampledRow(const SourcePicture& source, std::int32_t y, std::int32_t radius,
               std::int32_t diagonal)
        : m_width(source.width()),
          m_radius(radius),
          m_diagonal(diagonal),
          m_up(y > radius),
          m_down(y < source.height() - radius),
          m_upDiagonal(y > diagonal),
          m_downDiagonal(y < source.height() - diagonal),
          m_centre(source, y),
          m_above(source, y - radius),
          m_below(source, y + radius),
          m_aboveDiagonal(source, y - diagonal),
          m_belowDiagonal(source, y + diagonal) {}

    // x lies inside the picture. Every guard is strict; a probe whose guard fails passes unread.
    bool fits(std::int32_t x) {
        if (!m_centre.black(x)) return false;
        const std::int32_t r = m_radius, d = m_diagonal;
        if (x > r && !m_centre.black(x - r)) return false;
        if (x < m_width - r && !m_centre.black(x + r)) return false;
        if (m_up && !m_above.black(x)) return false;
        if (m_down && !m_below.black(x)) return false;
        const bool left = x > d, right = x < m_width - d;
        if (m_upDiagonal && left && !m_aboveDiagonal.black(x - d)) return false;
        if (m_downDiagonal && left && !m_belowDiagonal.black(x - d)) return false;
        if (m_downDiagonal && right && !m_belowDiagonal.black(x + d)) return false;
        if (m_upDiagonal && right && !m_aboveDiagonal.black(x + d)) return false;
        return true;
    }

private:
    std::int32_t m_width;
    std::int32_t m_radius;
    std::int32_t m_diagonal;
    bool m_up, m_down, m_upDiagonal, m_downDiagonal;
    LazyRow m_centre, m_above, m_below, m_aboveDiagonal, m_belowDiagonal;
};

}  // namespace

std::int32_t DiagonalProbe(std::int32_t radius) {
    const long double cosine = std::cos(std::numbers::pi_v<long double> / 4);
    return static_cast<std::int32_t>(RoundHalfEven(radius * cosine));
}

bool SpotFits(const SourcePicture& source, std::int32_t x, std::int32_t y, std::int32_t radius) {
    const std::int64_t w = source.width(), h = source.height();
    const std::int64_t r = radius, d = DiagonalProbe(radius);
    auto black = [&](std::int64_t px, std::int64_t py) {
        return isBlack(source.row(static_cast<int>(py))[px]);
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

void SampleSparkMap(const SourcePicture& source, std::int32_t radius, const PixelTable& pixelOf,
                    TSparkMap& map, const RunWindow& window) {
    const std::int32_t width = source.width(), height = source.height();
    const std::int32_t diagonal = DiagonalProbe(radius);
    const std::int32_t columns = map.width(), rows = map.height();
    const bool drawing = window.drawing();
    for (std::int32_t row = 0; row < rows; ++row) {
        // A grid with no columns has no points, and its pixel table may be empty.
        if (columns > 0 && pixelOf[row] < height) {
            const std::int32_t y = pixelOf[row];
            SampledRow probes(source, y, radius, diagonal);
            std::uint8_t* points = map.rowPoints(row);
            // PixelOf grows with the index, so the first centre beyond the picture ends the row.
            for (std::int32_t column = 0; column < columns && pixelOf[column] < width; ++column) {
                const std::int32_t x = pixelOf[column];
                if (!probes.fits(x)) continue;
                points[column] = 1;
                if (drawing) window.preview.setPixel(x, y, kRed);
            }
        }
        window.pause(RunStage::Sampling, row + 1, rows);
    }
}

}  // namespace sparkburn
