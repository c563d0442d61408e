#pragma once
// Windows icon files, through Qt's "ico" image reader; shown only, never processed.

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace sparkburn {

// The bytes of a whole .ico file; returns its first image. Throws PictureFileError
// "Icon image is not valid" for anything the reader cannot decode.
QImage DecodeIcon(const std::uint8_t* data, std::size_t size);

// How many bytes of an .ico file its images take, from the file's first `size` bytes: the
// directory, then to the end of its farthest image. Asked with less than the whole directory,
// the directory's end, to be asked again. A file that is no icon needs no more than it has.
std::uint64_t IconBytesNeeded(const std::uint8_t* data, std::size_t size);

}  // namespace sparkburn
