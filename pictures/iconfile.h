#pragma once
// Windows icon files, through Qt's "ico" image reader; shown only, never processed.

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace sparkburn {

// The bytes of a whole .ico file; returns its first image. Throws PictureFileError
// "Icon image is not valid" for anything the reader cannot decode.
QImage DecodeIcon(const std::uint8_t* data, std::size_t size);

}  // namespace sparkburn
