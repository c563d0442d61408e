#pragma once
// The failures of reading a picture file and of reading pixels from one that has none.

#include <stdexcept>

namespace sparkburn {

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
