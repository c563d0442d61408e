#pragma once
// Bitmaps as Qt rasters: the window shows and paints a QImage, decoded by our own decoder
// (bmpdecoder.h).

#include <QImage>
#include <cstddef>
#include <cstdint>

#include "blackplane.h"

namespace sparkburn {

// The bytes of a whole .bmp file. Returns a QImage::Format_RGB32 image (null for a 0-byte
// file). Throws as ReadBitmapSize does, and OutOfMemoryError for a whole picture too large to
// hold, before anything is allocated.
QImage DecodeBitmap(const std::uint8_t* data, std::size_t size);

// The black pixels (RGB(0,0,0)) of a bitmap's image as a plane; a null image gives the empty
// plane. Throws std::bad_alloc.
BlackPlane BlackPixelsOf(const QImage& image);

}  // namespace sparkburn
