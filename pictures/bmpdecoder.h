#pragma once
// Our own Windows bitmap decoder: every header and pixel form of the format, deterministic.
// A pixel the file leaves undefined (RLE deltas, early end of line or bitmap) is white.

#include <QImage>
#include <cstddef>
#include <cstdint>

#include "blackplane.h"

namespace sparkburn {

// The bytes of a whole .bmp file. Returns a QImage::Format_RGB32 image (null for a 0-byte
// file). Throws PictureFileError: "Stream read error" for 1 to 13 bytes, "Bitmap image is not
// valid" for anything damaged, cut short or impossible for its size; OutOfMemoryError for a
// whole picture too large to hold, before anything is allocated.
QImage DecodeBitmap(const std::uint8_t* data, std::size_t size);

// The same file as its black pixels alone, with the same checks and messages: a 1 bpp picture
// is decoded straight into the plane, any other through the 32-bit picture. The empty plane for
// a 0-byte file.
BlackPlane DecodeBitmapBlack(const std::uint8_t* data, std::size_t size);

// How many bytes of a .bmp file DecodeBitmap can use, from the file's first `size` bytes
// (kPictureHeadBytes of picturefile.h, or all when it is shorter): the headers, the palette and
// the pixel rows they place, or for RLE 4 bytes a pixel and a row, more than data that does
// anything can take up (only zero deltas could be longer). A file that is no bitmap needs no
// more than it has.
std::uint64_t BitmapBytesNeeded(const std::uint8_t* data, std::size_t size);

}  // namespace sparkburn
