#include "uncoveredpicture.h"

#include <cassert>
#include <cstdint>

#include "coverage.h"
#include "rgb32.h"

namespace sparkburn {

void PaintUncovered(QImage& picture, const SourcePicture& source, const BlackPlane& burned,
                    const BlackPlane* also) {
    assert(picture.format() == QImage::Format_RGB32);
    assert(picture.width() == source.width() && picture.height() == source.height());
    // scan lines of RGB32 are whole pixels: a line's bytes are a multiple of 4
    const PixelRows rows{reinterpret_cast<std::uint32_t*>(picture.bits()),
                         static_cast<std::size_t>(picture.bytesPerLine()) / 4};
    MarkUncovered(rows, Rgb32(kUncovered), source, burned, also);
}

}  // namespace sparkburn
