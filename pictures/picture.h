#pragma once
// What the source view holds, and the failures of reading a picture file.

#include <QImage>
#include <stdexcept>

namespace sparkburn {

enum class PictureKind { Bitmap, Icon, Metafile };

// A bitmap's image is QImage::Format_RGB32 (a null QImage for the empty 0 x 0 bitmap). An
// icon's or a metafile's image is only for showing: it cannot be processed or painted on.
struct Picture {
    PictureKind kind = PictureKind::Bitmap;
    QImage image;
};

// A picture file that cannot be loaded; the message is the operator's.
class PictureFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first pixel read, or any painting, on an icon or a metafile.
class NotABitmapError : public std::runtime_error {
public:
    NotABitmapError() : std::runtime_error("Can only modify an image if it contains a bitmap") {}
};

}  // namespace sparkburn
