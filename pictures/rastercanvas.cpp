#include "rastercanvas.h"

#include <algorithm>
#include <cmath>

#include "ellipsespan.h"
#include "rgb32.h"

namespace sparkburn {

namespace {

// Boxes with a side above this are not cached: their spans are worked out for the visible rows
// only, so an absurd spot size costs neither memory nor time beyond the raster's own height.
constexpr std::int64_t kMaxCachedSide = 16384;

using Span = EllipseSpan;
constexpr Span kNoSpan{0, 0};

}  // namespace

RasterCanvas::RasterCanvas(QImage& raster) : m_raster(raster) {
    if (!m_raster.isNull() && m_raster.format() != QImage::Format_RGB32) {
        m_raster = m_raster.convertToFormat(QImage::Format_RGB32);
    }
}

void RasterCanvas::setBrush(Rgb colour) { m_brush = colour; }

// Every call takes the scan lines afresh through bits(): the window may share the raster (to
// show it) between calls, and bits() detaches it then, so a shown copy is never drawn on.
void RasterCanvas::fillRect(int left, int top, int right, int bottom) {
    const int l = std::max(left, 0);
    const int t = std::max(top, 0);
    const int r = std::min(right, m_raster.width());
    const int b = std::min(bottom, m_raster.height());
    if (l >= r || t >= b) return;
    uchar* bits = m_raster.bits();
    const qsizetype stride = m_raster.bytesPerLine();
    const std::uint32_t value = Rgb32(m_brush);
    for (int y = t; y < b; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(bits + y * stride);
        std::fill(line + l, line + r, value);
    }
}

void RasterCanvas::setPixel(int x, int y, Rgb colour) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(m_raster.width()) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(m_raster.height())) {
        return;
    }
    auto* line = reinterpret_cast<std::uint32_t*>(m_raster.scanLine(y));
    line[x] = Rgb32(colour);
}

// The outline is the boundary of the pixel set: a pixel of the set whose left, right, upper or
// lower neighbour is not in it. Per row that leaves an interior run, the row's span shrunk by
// one on each side and cut to the spans of the rows above and below; everything else is pen.
void RasterCanvas::ellipse(int left, int top, int right, int bottom) {
    const std::int64_t width = static_cast<std::int64_t>(right) - left;
    const std::int64_t height = static_cast<std::int64_t>(bottom) - top;
    if (width <= 0 || height <= 0) return;
    const std::int64_t rasterWidth = m_raster.width();
    const std::int64_t firstRow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(top));
    const std::int64_t endRow =
        std::min<std::int64_t>(height, m_raster.height() - std::int64_t{top});
    if (firstRow >= endRow || left >= rasterWidth || right <= 0) return;

    const bool cached = width <= kMaxCachedSide && height <= kMaxCachedSide;
    if (cached && (width != m_shapeWidth || height != m_shapeHeight)) {
        m_spans.resize(static_cast<std::size_t>(height));
        for (std::int64_t v = 0; v < height; ++v) {
            const Span span = EllipseRowSpan(width, height, v);
            m_spans[v] = {static_cast<int>(span.first), static_cast<int>(span.second)};
        }
        m_shapeWidth = static_cast<int>(width);
        m_shapeHeight = static_cast<int>(height);
    }
    const auto spanAt = [&](std::int64_t v) -> Span {
        if (v < 0 || v >= height) return kNoSpan;
        if (!cached) return EllipseRowSpan(width, height, v);
        const auto& span = m_spans[static_cast<std::size_t>(v)];
        return Span{span.first, span.second};
    };
    // A disc whose inside covers the whole raster leaves it all brush. When the raster has not
    // been touched since the last such disc in this brush (QImage's cache key changes with
    // every write access), drawing it again would change no pixel, so it is left out: a spot
    // far larger than the picture costs one raster fill, not one per spark.
    const bool covers = insideCoversRaster(spanAt, left, top);
    if (covers && m_coveredKey == m_raster.cacheKey() && m_coveredBrush == m_brush) return;

    uchar* bits = m_raster.bits();
    const qsizetype stride = m_raster.bytesPerLine();
    const std::uint32_t pen = Rgb32(kBlack);
    const std::uint32_t brush = Rgb32(m_brush);
    // a run [from, to) of box columns, clipped to the raster
    const auto fillRun = [&](std::uint32_t* line, std::int64_t from, std::int64_t to,
                             std::uint32_t value) {
        from = std::max<std::int64_t>(from + left, 0);
        to = std::min<std::int64_t>(to + left, rasterWidth);
        if (from < to) std::fill(line + from, line + to, value);
    };
    Span above = spanAt(firstRow - 1);
    Span here = spanAt(firstRow);
    for (std::int64_t v = firstRow; v < endRow; ++v) {
        const Span below = spanAt(v + 1);
        if (here.first < here.second) {
            auto* line = reinterpret_cast<std::uint32_t*>(bits + (top + v) * stride);
            const std::int64_t innerFirst = std::max({here.first + 1, above.first, below.first});
            const std::int64_t innerLast = std::min({here.second - 1, above.second, below.second});
            if (innerFirst < innerLast) {
                fillRun(line, here.first, innerFirst, pen);
                fillRun(line, innerFirst, innerLast, brush);
                fillRun(line, innerLast, here.second, pen);
            } else {
                fillRun(line, here.first, here.second, pen);
            }
        }
        above = here;
        here = below;
    }
    if (covers) {
        m_coveredKey = m_raster.cacheKey();
        m_coveredBrush = m_brush;
    }
}

// Whether every pixel of the raster falls inside the outline of the disc whose box starts at
// (left, top), spanAt giving the box's rows. A row's inside is its span narrowed to the spans
// of the rows above and below; spans widen and then narrow down a box (the ellipse is convex),
// so the rows just above and just below the raster bound every row between them.
template <typename SpanAt>
bool RasterCanvas::insideCoversRaster(const SpanAt& spanAt, std::int64_t left,
                                      std::int64_t top) const {
    const std::int64_t above = -top - 1;                 // the box row above raster row 0
    const std::int64_t below = m_raster.height() - top;  // ...and below its last row
    if (above < 0) return false;
    const Span first = spanAt(above);
    const Span last = spanAt(below);
    if (first.first >= first.second || last.first >= last.second) return false;
    return left + std::max(first.first, last.first) + 1 <= 0 &&
           left + std::min(first.second, last.second) - 1 >= m_raster.width();
}

}  // namespace sparkburn
