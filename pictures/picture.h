#pragma once
// What the source view holds, and the failures of reading a picture file.

#include <QImage>

#include "pictureerrors.h"

namespace sparkburn {

enum class PictureKind { Bitmap, Icon, Metafile };

// A bitmap's image is QImage::Format_RGB32 (a null QImage for the empty 0 x 0 bitmap). An
// icon's or a metafile's image is only for showing: it cannot be processed or painted on.
struct Picture {
    PictureKind kind = PictureKind::Bitmap;
    QImage image;
};

}  // namespace sparkburn
