/*
 * Reduces a picture to one bit per pixel, set where the pixel is black, and hands these rows out
 * by number. The plane is filled once, in the constructor, and later calls only read it.
 */
#include "picturesource.h"

#include <algorithm>
#include <utility>

#include "colours.h"

namespace sparkburn {

namespace {

// Packs 64 pixels to a word, the leftmost in the lowest bit: pixel 70 is bit 6 of word 1. Bits
// past the row's end stay 0.
void blackOfRow(const QRgb* pixels, int width, std::uint64_t* bits) {
    for (int first = 0; first < width; first += 64) {
        const int end = std::min(width, first + 64);
        std::uint64_t word = 0;
        for (int x = first; x < end; ++x)
            word |= std::uint64_t{ColourOf(pixels[x]) == kBlack} << (x - first);
        bits[first / 64] = word;
    }
}

}  // namespace

BlackPlane BlackPixelsOf(const QImage& image) {
    if (image.isNull()) return BlackPlane();
    // An image already in RGB32 is shared, not copied; others are converted because the rows are
    // read as 32-bit pixels.
    const QImage rgb32 = image.format() == QImage::Format_RGB32
                             ? image
                             : image.convertToFormat(QImage::Format_RGB32);
    BlackPlane plane(rgb32.width(), rgb32.height());
    for (int y = 0; y < rgb32.height(); ++y)
        blackOfRow(reinterpret_cast<const QRgb*>(rgb32.constScanLine(y)), rgb32.width(),
                   plane.row(y));
    return plane;
}

// An icon or a metafile keeps its size but gets an empty plane, which blackRow() never reaches.
PictureSource::PictureSource(const Picture& picture)
    : m_bitmap(picture.kind == PictureKind::Bitmap),
      m_width(picture.image.width()),
      m_height(picture.image.height()),
      m_plane(m_bitmap ? BlackPixelsOf(picture.image) : BlackPlane()) {}

PictureSource::PictureSource(BlackPlane plane)
    : m_width(plane.width()), m_height(plane.height()), m_plane(std::move(plane)) {}

int PictureSource::width() const { return m_width; }

int PictureSource::height() const { return m_height; }

const std::uint64_t* PictureSource::blackRow(int y) const {
    if (!m_bitmap) throw NotABitmapError();
    return m_plane.blackRow(y);
}

}  // namespace sparkburn
