#pragma once
// Our own Windows bitmap decoder: every header and pixel form of the format, deterministic.
// A pixel the file leaves undefined (RLE deltas, early end of line or bitmap) is white.
// Standard C++ only: the command line reads a bitmap without Qt (bitmapimage.h gives a QImage).

#include <cstddef>
#include <cstdint>

#include "blackplane.h"

namespace sparkburn {

// A picture's 32-bit pixels as Qt's Format_RGB32 keeps them (0xFFRRGGBB, rgb32.h), `stride`
// pixels from the start of one row to the next.
struct Rgb32Rows {
    std::uint32_t* first = nullptr;
    std::size_t stride = 0;
    std::uint32_t* row(int y) const { return first + std::size_t(y) * stride; }
};

struct BitmapSize {
    int width = 0;
    int height = 0;
};

// The size a .bmp file's headers give, from the bytes of the whole file: 0 x 0 for a 0-byte
// file. Throws PictureFileError: "Stream read error" for 1 to 13 bytes, "Bitmap image is not
// valid" for anything damaged, cut short or impossible for its size.
BitmapSize ReadBitmapSize(const std::uint8_t* data, std::size_t size);

// Decodes a file that ReadBitmapSize has taken, of at least one pixel, into rows of its size.
void DecodeBitmapInto(const std::uint8_t* data, std::size_t size, Rgb32Rows image);

// The same file as its black pixels alone, with the same checks and messages: a 1 bpp picture
// is decoded straight into the plane, any other through the 32-bit picture. The empty plane for
// a 0-byte file; OutOfMemoryError for a picture too large to hold, before it is allocated.
BlackPlane DecodeBitmapBlack(const std::uint8_t* data, std::size_t size);

// How many bytes of a .bmp file the decoder can use, from the file's first `size` bytes
// (kPictureHeadBytes of picturebytes.h, or all when it is shorter): the headers, the palette and
// the pixel rows they place, or for RLE 4 bytes a pixel and a row, more than data that does
// anything can take up (only zero deltas could be longer). A file that is no bitmap needs no
// more than it has.
std::uint64_t BitmapBytesNeeded(const std::uint8_t* data, std::size_t size);

}  // namespace sparkburn
