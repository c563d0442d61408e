#include "picturesource.h"

#include <utility>

namespace sparkburn {

PictureSource::PictureSource(Picture picture) : m_picture(std::move(picture)) {
    const QImage& image = m_picture.image;
    if (m_picture.kind == PictureKind::Bitmap && !image.isNull() &&
        image.format() != QImage::Format_RGB32) {
        m_picture.image = image.convertToFormat(QImage::Format_RGB32);
    }
}

int PictureSource::width() const { return m_picture.image.width(); }

int PictureSource::height() const { return m_picture.image.height(); }

const std::uint32_t* PictureSource::row(int y) const {
    if (m_picture.kind != PictureKind::Bitmap) throw NotABitmapError();
    // const access: never detaches, so the row stays valid while this source lives
    return reinterpret_cast<const std::uint32_t*>(m_picture.image.constScanLine(y));
}

}  // namespace sparkburn
