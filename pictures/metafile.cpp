#include "metafile.h"

#include <algorithm>
#include <new>

#include "errors.h"
#include "picture.h"
#include "rgb32.h"

namespace sparkburn {

namespace {

[[noreturn]] void Invalid() { throw PictureFileError("Metafile is not valid"); }

// Little-endian fields; the caller has checked that they lie inside the bytes.
std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }
std::int64_t I16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }
std::int64_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kEmfHeaderSize = 88;           // the oldest ENHMETAHEADER
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kMetaHeaderSize = 18;  // 9 words
constexpr std::uint32_t kMetaEof = 0x0000;
constexpr int kScreenDpi = 96;

struct Size {
    int width = 0;
    int height = 0;
};

// A length in some unit, `perInch` of them to the inch, as pixels at 96 dpi, rounded and cut to
// what can be shown; an inverted extent is empty.
int ToPixels(std::int64_t length, std::int64_t perInch) {
    if (length <= 0) return 0;
    const std::int64_t pixels = (length * kScreenDpi + perInch / 2) / perInch;
    return static_cast<int>(std::min<std::int64_t>(pixels, kMaxMetafileSide));
}

// ENHMETAHEADER first, then records of (type, size in bytes) tiling exactly nBytes, as many as
// nRecords says, the last an EMR_EOF. The size is the frame, in 0.01 mm.
Size CheckEnhanced(const std::uint8_t* data, std::size_t size) {
    if (size < kEmfHeaderSize || U32(data) != kEmrHeader || U32(data + 40) != kEmfSignature) {
        Invalid();
    }
    const std::uint32_t headerSize = U32(data + 4);
    const std::uint32_t bytes = U32(data + 48);
    const std::uint32_t records = U32(data + 52);
    if (headerSize < kEmfHeaderSize || headerSize % 4 != 0 || headerSize > bytes || bytes > size) {
        Invalid();
    }
    std::size_t offset = 0;
    std::uint32_t count = 0;
    std::uint32_t lastType = 0;
    while (offset < bytes) {
        if (bytes - offset < 8) Invalid();
        const std::uint32_t recordSize = U32(data + offset + 4);
        if (recordSize < 8 || recordSize % 4 != 0 || recordSize > bytes - offset) Invalid();
        lastType = U32(data + offset);
        offset += recordSize;
        ++count;
    }
    if (count != records || lastType != kEmrEof) Invalid();
    constexpr std::int64_t kFramePerInch = 2540;
    return {ToPixels(I32(data + 32) - I32(data + 24), kFramePerInch),
            ToPixels(I32(data + 36) - I32(data + 28), kFramePerInch)};
}

// METAHEADER (type 1 memory or 2 disk, 9 words, version 1.0 or 3.0, total size in words), then
// records of (size in words, function) inside that size up to a META_EOF.
void CheckWindowsBody(const std::uint8_t* data, std::size_t size) {
    if (size < kMetaHeaderSize) Invalid();
    const std::uint32_t type = U16(data);
    const std::uint32_t version = U16(data + 4);
    if ((type != 1 && type != 2) || U16(data + 2) != kMetaHeaderSize / 2 ||
        (version != 0x0100 && version != 0x0300)) {
        Invalid();
    }
    const std::uint64_t words = U32(data + 6);
    if (words * 2 > size) Invalid();
    std::uint64_t offset = kMetaHeaderSize / 2;  // in words
    while (offset + 3 <= words) {
        const std::uint64_t recordWords = U32(data + 2 * offset);
        if (recordWords < 3 || recordWords > words - offset) Invalid();
        if (U16(data + 2 * offset + 4) == kMetaEof) return;
        offset += recordWords;
    }
    Invalid();
}

// The Aldus placeable header: key, handle, bounding box, units per inch, reserved, and the XOR
// of its first ten words; then the ordinary Windows metafile.
Size CheckPlaceable(const std::uint8_t* data, std::size_t size) {
    if (size < kPlaceableSize) Invalid();
    std::uint32_t checksum = 0;
    for (std::size_t word = 0; word < 10; ++word) checksum ^= U16(data + 2 * word);
    const std::uint32_t perInch = U16(data + 14);
    if (checksum != U16(data + 20) || perInch == 0) Invalid();
    CheckWindowsBody(data + kPlaceableSize, size - kPlaceableSize);
    return {ToPixels(I16(data + 10) - I16(data + 6), perInch),
            ToPixels(I16(data + 12) - I16(data + 8), perInch)};
}

QImage Placeholder(Size size) {
    if (size.width <= 0 || size.height <= 0) return QImage();
    QImage image(size.width, size.height, QImage::Format_RGB32);
    if (image.isNull()) throw OutOfMemoryError();
    image.fill(Rgb32(kWhite));
    constexpr QRgb kFrame = 0xFFA0A0A0u;
    for (int x = 0; x < size.width; ++x) {
        image.setPixel(x, 0, kFrame);
        image.setPixel(x, size.height - 1, kFrame);
    }
    for (int y = 0; y < size.height; ++y) {
        image.setPixel(0, y, kFrame);
        image.setPixel(size.width - 1, y, kFrame);
    }
    return image;
}

}  // namespace

std::uint64_t MetafileBytesNeeded(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return kPlaceableSize + kMetaHeaderSize;
    if (U32(data) == kEmrHeader) {
        if (size < kEmfHeaderSize) return kEmfHeaderSize;
        return std::max<std::uint64_t>(kEmfHeaderSize, U32(data + 48));
    }
    const std::size_t body = U32(data) == kPlaceableKey ? kPlaceableSize : 0;
    if (size < body + kMetaHeaderSize) return body + kMetaHeaderSize;
    return body + std::max<std::uint64_t>(kMetaHeaderSize, 2 * std::uint64_t(U32(data + body + 6)));
}

QImage DecodeMetafile(const std::uint8_t* data, std::size_t size) {
    if (size >= 4 && U32(data) == kEmrHeader) return Placeholder(CheckEnhanced(data, size));
    if (size >= 4 && U32(data) == kPlaceableKey) return Placeholder(CheckPlaceable(data, size));
    CheckWindowsBody(data, size);
    return Placeholder({kPlainWmfSide, kPlainWmfSide});
}

}  // namespace sparkburn
