/*
 * Tells by its ending whether a name is a bitmap's, and reads such a file whole into memory before
 * decoding it to black pixels.
 */
#include "bitmapname.h"

#include <vector>

#include "bmpdecoder.h"
#include "filesave.h"
#include "picturebytes.h"

namespace sparkburn {

bool IsBitmapName(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    // Dot plus three letters: "a.bmp" gives 5 - 1 = 4. This also keeps the reads up to dot + 3
    // inside the name.
    if (name.size() - dot != 4) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(name[dot + 1]) == 'b' && lower(name[dot + 2]) == 'm' &&
           lower(name[dot + 3]) == 'p';
}

PlanePicture LoadBitmapNamed(const std::string& name) {
    const std::vector<std::uint8_t> bytes =
        ReadPictureBytes(name, AbsoluteName(name), BitmapBytesNeeded);
    return PlanePicture(DecodeBitmapBlack(bytes.data(), bytes.size()));
}

}  // namespace sparkburn
