#pragma once
// The resolution a bitmap file's header records, apart from decoding: the planning core takes
// every picture as 600 dpi, and the command line tells the operator when the file says otherwise.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sparkburn {

// Pixels per metre along x and y; 0 where the file records nothing (the field is 0, the header
// has no such field, as the OS/2 1.x core header, or the file is too short or not a bitmap).
struct BitmapResolution {
    std::uint32_t xPerMetre = 0;
    std::uint32_t yPerMetre = 0;
};

// From the first bytes of a .bmp file: the 14-byte file header and the picture header.
BitmapResolution ReadBitmapResolution(const std::uint8_t* data, std::size_t size);

// Reads only the headers of the file named by `path`, the bytes the system takes (UTF-8 or
// not); a file that cannot be read records nothing.
BitmapResolution ReadBitmapResolution(const std::string& path);

}  // namespace sparkburn
