#include "planepicture.h"

#include <algorithm>
#include <utility>

#include "colours.h"

namespace sparkburn {

namespace {

// Eight pixels' black flags as a byte, the first pixel lowest.
inline std::uint64_t blackOfEight(const QRgb* pixels) {
    std::uint64_t byte = 0;
    for (int i = 0; i < 8; ++i) byte |= std::uint64_t{(pixels[i] & 0xFFFFFFu) == 0} << i;
    return byte;
}

void blackOfRow(const QRgb* pixels, int width, std::uint64_t* bits) {
    const int whole = width / 64;
    for (int w = 0; w < whole; ++w) {
        std::uint64_t word = 0;
        for (int eight = 0; eight < 8; ++eight)
            word |= blackOfEight(pixels + 64 * w + 8 * eight) << (8 * eight);
        bits[w] = word;
    }
    if (width % 64 == 0) return;
    std::uint64_t word = 0;
    for (int x = 64 * whole; x < width; ++x)
        word |= std::uint64_t{ColourOf(pixels[x]) == kBlack} << (x - 64 * whole);
    bits[whole] = word;
}

}  // namespace

BlackPlane BlackPixelsOf(const QImage& image) {
    if (image.isNull()) return BlackPlane();
    const QImage rgb32 = image.format() == QImage::Format_RGB32
                             ? image
                             : image.convertToFormat(QImage::Format_RGB32);
    BlackPlane plane(rgb32.width(), rgb32.height());
    for (int y = 0; y < rgb32.height(); ++y)
        blackOfRow(reinterpret_cast<const QRgb*>(rgb32.constScanLine(y)), rgb32.width(),
                   plane.row(y));
    return plane;
}

PlanePicture::PlanePicture(const Picture& picture)
    : m_bitmap(picture.kind == PictureKind::Bitmap),
      m_width(picture.image.width()),
      m_height(picture.image.height()),
      m_plane(m_bitmap ? BlackPixelsOf(picture.image) : BlackPlane()) {}

PlanePicture::PlanePicture(BlackPlane plane)
    : m_width(plane.width()), m_height(plane.height()), m_plane(std::move(plane)) {}

int PlanePicture::width() const { return m_width; }

int PlanePicture::height() const { return m_height; }

const std::uint64_t* PlanePicture::blackRow(int y) const {
    if (!m_bitmap) throw NotABitmapError();
    return m_plane.blackRow(y);
}

}  // namespace sparkburn
