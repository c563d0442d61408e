#include "bitmapresolution.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace sparkburn {

namespace {

// biXPelsPerMeter and biYPelsPerMeter (cxResolution and cyResolution of the OS/2 2.x header)
// lie at the same place in every header that has them: bytes 24 and 28 of the picture header.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kXOffset = kFileHeaderSize + 24;
constexpr std::size_t kYOffset = kFileHeaderSize + 28;
constexpr std::size_t kBytesNeeded = kYOffset + 4;

std::uint32_t U32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

}  // namespace

BitmapResolution ReadBitmapResolution(const std::uint8_t* data, std::size_t size) {
    BitmapResolution resolution;
    if (size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') return resolution;
    const std::uint32_t headerSize = U32(data + kFileHeaderSize);
    // a field counts only when the header is long enough to hold it and the file holds it
    if (headerSize >= 28 && size >= kXOffset + 4) resolution.xPerMetre = U32(data + kXOffset);
    if (headerSize >= 32 && size >= kYOffset + 4) resolution.yPerMetre = U32(data + kYOffset);
    return resolution;
}

BitmapResolution ReadBitmapResolution(const std::string& path) {
    // not through QFile: its names are texts, and a name that is not UTF-8 would not survive
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::array<std::uint8_t, kBytesNeeded> bytes{};
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        used += static_cast<std::size_t>(got);
    }
    close(fd);
    return ReadBitmapResolution(bytes.data(), used);
}

}  // namespace sparkburn
