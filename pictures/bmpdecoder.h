#pragma once
// Our own Windows bitmap decoder: every header and pixel form of the format, deterministic.
// A pixel the file leaves undefined (RLE deltas, early end of line or bitmap) is white.

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace sparkburn {

// The bytes of a whole .bmp file. Returns a QImage::Format_RGB32 image (null for a 0-byte
// file). Throws PictureFileError: "Stream read error" for 1 to 13 bytes, "Bitmap image is not
// valid" for anything damaged, cut short or impossible for its size; OutOfMemoryError for a
// whole picture too large to hold, before anything is allocated.
QImage DecodeBitmap(const std::uint8_t* data, std::size_t size);

}  // namespace sparkburn
