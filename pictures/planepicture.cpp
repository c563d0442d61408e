/*
 * Packs rows of 32-bit pixels into a plane of black flags, 64 pixels to a word with the leftmost
 * in the lowest bit, and serves that plane row by row. A picture built from a size alone has no
 * flags, so asking it for a row throws.
 */
#include "planepicture.h"

#include <algorithm>
#include <utility>

#include "colours.h"

namespace sparkburn {

namespace {

// Eight pixels' black flags as a byte, the first pixel lowest.
inline std::uint64_t BlackOfEight(const std::uint32_t* pixels) {
    std::uint64_t byte = 0;
    // The mask drops the high byte, so 0xFF000000 counts as black.
    for (int i = 0; i < 8; ++i) byte |= std::uint64_t{(pixels[i] & 0xFFFFFFu) == 0} << i;
    return byte;
}

void BlackOfRow(const std::uint32_t* pixels, int width, std::uint64_t* bits) {
    const int whole = width / 64;
    for (int w = 0; w < whole; ++w) {
        std::uint64_t word = 0;
        for (int eight = 0; eight < 8; ++eight)
            word |= BlackOfEight(pixels + 64 * w + 8 * eight) << (8 * eight);
        bits[w] = word;
    }
    // A width of 130 fills two whole words and leaves 2 pixels for a third; a width of 128 has no
    // third word to write.
    if (width % 64 == 0) return;
    std::uint64_t word = 0;
    for (int x = 64 * whole; x < width; ++x)
        word |= std::uint64_t{ColourOf(pixels[x]) == kBlack} << (x - 64 * whole);
    bits[whole] = word;
}

}  // namespace

BlackPlane BlackPixelsOf(const std::uint32_t* first, std::size_t stride, int width, int height) {
    BlackPlane plane(width, height);
    for (int y = 0; y < height; ++y)
        BlackOfRow(first + std::size_t(y) * stride, width, plane.row(y));
    return plane;
}

// The sizes are read before the plane is moved from, because m_plane is declared after them.
PlanePicture::PlanePicture(BlackPlane plane)
    : m_width(plane.width()), m_height(plane.height()), m_plane(std::move(plane)) {}

PlanePicture::PlanePicture(int width, int height)
    : m_bitmap(false), m_width(width), m_height(height) {}

int PlanePicture::width() const { return m_width; }

int PlanePicture::height() const { return m_height; }

const std::uint64_t* PlanePicture::blackRow(int y) const {
    if (!m_bitmap) throw NotABitmapError();
    return m_plane.blackRow(y);
}

}  // namespace sparkburn
