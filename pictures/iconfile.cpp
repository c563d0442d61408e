/*
 * Sizes and decodes icon data, both behind one check of the six-byte directory header. The sizing
 * function reads only directory entries and reports how far the file must be read, while decoding
 * wraps the caller's bytes in a buffer for Qt. A refused header and a failed read both leave a
 * null image, which becomes the one exception.
 */
#include "iconfile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>

#include "picture.h"

namespace sparkburn {

namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// ICONDIR: reserved 0, type 1 (2 would be a cursor), at least one entry
bool IsIconDirectory(const std::uint8_t* data, std::size_t size) {
    return size >= kDirectorySize && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0 &&
           (data[4] != 0 || data[5] != 0);
}

}  // namespace

std::uint64_t IconBytesNeeded(const std::uint8_t* data, std::size_t size) {
    if (size < kDirectorySize) return kDirectorySize;
    if (!IsIconDirectory(data, size)) return size;
    const std::size_t count = data[4] | data[5] << 8;
    const std::uint64_t directoryEnd = kDirectorySize + count * kEntrySize;
    // Entries are read only once all are present: two of them end at 6 + 2 * 16 = 38.
    if (size < directoryEnd) return directoryEnd;
    std::uint64_t end = directoryEnd;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + kDirectorySize + i * kEntrySize;
        // Widened before adding, so offset 0xFFFFFFFF plus 1 byte gives 2^32 instead of wrapping
        // to 0.
        end = std::max(end, std::uint64_t(U32(entry + 12)) + U32(entry + 8));  // offset + bytes
    }
    return end;
}

QImage DecodeIcon(const std::uint8_t* data, std::size_t size) {
    const bool header = IsIconDirectory(data, size);
    QImage image;
    if (header) {
        // Does not copy, so `data` must stay alive until the read finishes.
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                         static_cast<qsizetype>(size));
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ico");
        reader.setDecideFormatFromContent(false);
        image = reader.read();
    }
    if (image.isNull()) throw PictureFileError("Icon image is not valid");
    return image;
}

}  // namespace sparkburn
