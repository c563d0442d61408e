#pragma once
// The run's preview canvas over a Qt raster.

#include <QImage>
#include <cstdint>
#include <utility>
#include <vector>

#include "runports.h"

namespace sparkburn {

// Draws on a QImage::Format_RGB32 raster owned by the caller; everything is clipped to it.
class RasterCanvas final : public PreviewCanvas {
public:
    explicit RasterCanvas(QImage& raster);
    void setBrush(Rgb colour) override;
    void fillRect(int left, int top, int right, int bottom) override;
    void setPixel(int x, int y, Rgb colour) override;
    void ellipse(int left, int top, int right, int bottom) override;

private:
    QImage& m_raster;
    Rgb m_brush = kWhite;
    // cached rows of the last ellipse shape, so the 100 000s of same-size discs cost a fill each
    int m_shapeWidth = -1;
    int m_shapeHeight = -1;
    std::vector<std::pair<int, int>> m_spans;  // per row: first and last-plus-one column offsets
    // the raster's cache key when a disc last left it all of m_coveredBrush, 0 for none
    qint64 m_coveredKey = 0;
    Rgb m_coveredBrush = kWhite;

    template <typename SpanAt>
    bool insideCoversRaster(const SpanAt& spanAt, std::int64_t left, std::int64_t top) const;
};

}  // namespace sparkburn
