/*
 * Turns .bmp bytes into 32-bit Qt images and reduces images to planes of their black pixels.
 * DecodeBitmap checks size and memory before it allocates, then has the decoder write straight
 * into the image's scan lines.
 */
#include "bitmapimage.h"

#include "availablememory.h"
#include "bmpdecoder.h"
#include "errors.h"
#include "hugepages.h"
#include "picture.h"
#include "planepicture.h"

namespace sparkburn {

namespace {

Rgb32Rows RowsOf(QImage& image) {
    return {reinterpret_cast<std::uint32_t*>(image.bits()),
            std::size_t(image.bytesPerLine()) / sizeof(std::uint32_t)};
}

}  // namespace

QImage DecodeBitmap(const std::uint8_t* data, std::size_t size) {
    const BitmapSize picture = ReadBitmapSize(data, size);
    // An empty file reaches ReadBitmapSize first, and only then yields the null image.
    if (size == 0) return QImage();
    CheckMemoryFor(std::uint64_t(picture.width) * std::uint64_t(picture.height) * 4,
                   AvailableMemoryBytes());
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    if (image.isNull()) throw OutOfMemoryError();
    AdviseHugePages(image.bits(), std::size_t(image.sizeInBytes()));
    DecodeBitmapInto(data, size, RowsOf(image));
    return image;
}

BlackPlane BlackPixelsOf(const QImage& image) {
    if (image.isNull()) return BlackPlane();
    // An image already in this format is shared, not copied, and constBits() keeps it shared.
    const QImage rgb32 = image.format() == QImage::Format_RGB32
                             ? image
                             : image.convertToFormat(QImage::Format_RGB32);
    return BlackPixelsOf(reinterpret_cast<const std::uint32_t*>(rgb32.constBits()),
                         std::size_t(rgb32.bytesPerLine()) / sizeof(std::uint32_t), rgb32.width(),
                         rgb32.height());
}

// Members initialise in declaration order, so m_bitmap must be declared before m_plane, which
// reads it. Other kinds keep their size but get an empty plane.
PlanePicture::PlanePicture(const Picture& picture)
    : m_bitmap(picture.kind == PictureKind::Bitmap),
      m_width(picture.image.width()),
      m_height(picture.image.height()),
      m_plane(m_bitmap ? BlackPixelsOf(picture.image) : BlackPlane()) {}

}  // namespace sparkburn
