/*
 * Changes or makes the picture's raster: a black square drawn through a RasterCanvas made for the
 * one call, or a new white image whose memory is checked before Qt allocates it.
 */
#include "picturepainting.h"

#include <algorithm>
#include <new>

#include "availablememory.h"
#include "errors.h"
#include "rastercanvas.h"
#include "rgb32.h"

namespace sparkburn {

void PaintSquare(Picture& picture, int x, int y) {
    if (picture.kind != PictureKind::Bitmap) throw NotABitmapError();
    if (picture.image.isNull()) return;
    // moving a far-off click next to the picture changes nothing drawn and keeps x +- 5 in range
    x = std::clamp(x, -5, picture.image.width() + 5);
    y = std::clamp(y, -5, picture.image.height() + 5);
    RasterCanvas canvas(picture.image);
    canvas.setBrush(kBlack);
    // At the clamp's ends nothing is drawn: x = -5 gives columns [-10, 0), x = width + 5 gives
    // [width, width + 10).
    canvas.fillRect(x - 5, y - 5, x + 5, y + 5);
}

Picture WhitePicture(int width, int height) {
    if (width <= 0 || height <= 0) return Picture{};
    // Widened before multiplying, since 40000 x 40000 x 4 bytes overflows 32 bits.
    CheckMemoryFor(std::uint64_t(width) * std::uint64_t(height) * 4, AvailableMemoryBytes());
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) throw OutOfMemoryError();
    image.fill(Rgb32(kWhite));
    return Picture{PictureKind::Bitmap, image};
}

}  // namespace sparkburn
