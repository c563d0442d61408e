// Windows bitmap decoder. Choices where the format is loose or a file is damaged:
// - 0 bytes: the empty 0 x 0 picture; 1 to 13 bytes: "Stream read error";
//   everything else that is wrong: "Bitmap image is not valid".
// - Header sizes: 12 (OS/2 1.x core), 40, 52, 56, 108, 124 (Windows), any other from 16 to 64
//   (OS/2 2.x, fields the header leaves out are zero); every other size is rejected.
// - Planes must be 1; width 1 to 100 000, height 1 to 100 000 either way up; a negative width is
//   rejected. A whole picture of more than 2^28 pixels (1 GiB as RGB32), or more than the
//   process can still allocate, is "Out of memory" (OutOfMemoryError), before any is decoded.
// - Bit counts: core 1, 4, 8, 24; others uncompressed 1, 2, 4, 8, 16, 24, 32; RLE8 only 8, RLE4
//   only 4, bit fields only 16 and 32. Rejected: BI_JPEG, BI_PNG, OS/2 Huffman 1D and RLE24,
//   CMYK forms, 64 bpp, 0 bpp.
// - Top-down (negative height) only uncompressed; top-down RLE is rejected.
// - bfSize, biSizeImage and the resolution fields are ignored; bfOffBits is where the pixels
//   start and may not point into the headers (or the masks that follow a 40-byte header).
// - Palette: 3-byte entries for the core header, 4-byte otherwise, the fourth byte ignored;
//   biClrUsed entries, or 2^bpp when it is 0; entries beyond 2^bpp are never used; the palette
//   ends where the pixels start (a short OS/2 palette); an explicit biClrUsed whose entries run
//   past the end of the file is rejected. An index beyond the palette is white.
// - Above 8 bpp any palette is ignored. 16 bpp defaults to 5-5-5, 32 bpp to 8-8-8.
// - Bit-field masks (from the 40-byte header's trailer or the V2+ fields) must each be one run of
//   bits inside the pixel; all three colour masks zero is rejected (every pixel would be black),
//   a single zero mask gives 0 in that channel. Channels narrower than 8 bits are widened by bit
//   replication (1 bit: 0 or 255, 5 bits: 31 is 255); wider ones keep their top 8 bits, but a
//   non-zero value never becomes 0. So a channel is 0 exactly when its bits are 0.
// - Alpha is ignored everywhere: a transparent white pixel is white.
// - Uncompressed pixels must be wholly present, rows padded to 4 bytes, the last row included:
//   bfOffBits + rows x stride <= file size, checked before anything is allocated.
// - RLE: the picture starts white, so pixels left out by deltas, early end of line or bitmap, or
//   data that just stops are white, never black. A run or delta that goes past the right edge or
//   the bottom is rejected; an unfinished command at the end of the data ends decoding. An RLE
//   picture may have at most 256 pixels per data byte (runs alone reach 127.5): one that leaves
//   most of itself out is taken as impossible for its size and rejected before allocating, so a
//   file never costs more than 1 KiB of picture per byte.
// - An allocation that fails anyway gives "Out of memory" too.

#include "bmpdecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "availablememory.h"
#include "errors.h"
#include "hugepages.h"
#include "planepicture.h"
#include "rgb32.h"

namespace sparkburn {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::int64_t kMaxSide = 100000;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
constexpr std::uint64_t kMaxRlePixelsPerByte = 256;

[[noreturn]] void NotValid() { throw PictureFileError("Bitmap image is not valid"); }

enum class Compression { None, Rle8, Rle4, Bitfields };

// Little-endian reads that reject the file instead of reading past its end.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint16_t u16(std::size_t at) const {
        need(at, 2);
        return std::uint16_t(m_data[at] | m_data[at + 1] << 8);
    }
    std::uint32_t u32(std::size_t at) const {
        need(at, 4);
        return std::uint32_t(m_data[at]) | std::uint32_t(m_data[at + 1]) << 8 |
               std::uint32_t(m_data[at + 2]) << 16 | std::uint32_t(m_data[at + 3]) << 24;
    }
    std::int32_t i32(std::size_t at) const { return std::int32_t(u32(at)); }

private:
    void need(std::size_t at, std::size_t count) const {
        if (at > m_size || m_size - at < count) NotValid();
    }
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// One colour channel of a 16 or 32 bpp pixel, widened to 8 bits.
class Channel {
public:
    Channel() = default;
    explicit Channel(std::uint32_t mask) : m_mask(mask) {
        if (mask == 0) return;
        m_shift = std::countr_zero(mask);
        m_bits = std::popcount(mask);
        if (m_bits > 8) return;
        for (std::uint32_t v = 0; v < (1u << m_bits); ++v) m_widened[v] = replicate(v, m_bits);
    }
    std::uint32_t value(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & m_mask) >> m_shift;
        if (m_bits <= 8) return m_widened[v];
        const std::uint32_t top = v >> (m_bits - 8);
        return top == 0 && v != 0 ? 1 : top;
    }

private:
    static std::uint8_t replicate(std::uint32_t v, int bits) {
        std::uint32_t out = 0;
        for (int pos = 8 - bits; pos > -bits; pos -= bits) out |= pos >= 0 ? v << pos : v >> -pos;
        return std::uint8_t(out);
    }
    std::uint32_t m_mask = 0;
    int m_shift = 0;
    int m_bits = 0;
    std::array<std::uint8_t, 256> m_widened{};
};

// Everything the headers say, checked against the file's size.
struct Layout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bitCount = 0;
    Compression compression = Compression::None;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue
    std::array<std::uint32_t, 256> palette{};
    std::size_t dataOffset = 0;
    std::uint64_t stride = 0;  // bytes per uncompressed row, padded to 4
};

struct RawHeader {
    std::uint32_t size = 0;
    bool core = false;
    bool os2 = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
};

bool IsOs2Size(std::uint32_t size) {
    return size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
}

RawHeader ReadRawHeader(const ByteReader& in) {
    RawHeader h;
    h.size = in.u32(kFileHeaderSize);
    h.core = h.size == 12;
    h.os2 = IsOs2Size(h.size);
    const bool windows =
        h.size == 40 || h.size == 52 || h.size == 56 || h.size == 108 || h.size == 124;
    if (!h.core && !h.os2 && !windows) NotValid();
    in.u16(kFileHeaderSize + h.size - 2);  // the whole header is in the file
    if (h.core) {
        h.width = in.u16(18);
        h.height = in.u16(20);
        h.planes = in.u16(22);
        h.bitCount = in.u16(24);
        return h;
    }
    h.width = in.i32(18);
    h.height = in.i32(22);
    h.planes = in.u16(26);
    h.bitCount = in.u16(28);
    if (h.size >= 20) h.compression = in.u32(30);
    if (h.size >= 36) h.colorsUsed = in.u32(46);
    return h;
}

Compression CompressionOf(const RawHeader& h) {
    switch (h.compression) {
        case 0:
            return Compression::None;
        case 1:
            return Compression::Rle8;
        case 2:
            return Compression::Rle4;
        case 3:  // BI_BITFIELDS; for OS/2 2.x this code is Huffman 1D
        case 6:  // BI_ALPHABITFIELDS
            if (h.os2) NotValid();
            return Compression::Bitfields;
        default:
            NotValid();
    }
}

bool BitCountFits(Compression compression, bool core, int bits) {
    switch (compression) {
        case Compression::Rle8:
            return bits == 8;
        case Compression::Rle4:
            return bits == 4;
        case Compression::Bitfields:
            return bits == 16 || bits == 32;
        case Compression::None:
            if (core) return bits == 1 || bits == 4 || bits == 8 || bits == 24;
            return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                   bits == 32;
    }
    return false;
}

bool MaskFits(std::uint32_t mask, int bitCount) {
    if (bitCount == 16 && mask > 0xFFFFu) return false;
    const std::uint32_t lowest = mask & (~mask + 1);
    return ((mask + lowest) & mask) == 0;  // one run of bits
}

// Returns where the headers and masks end.
std::size_t ReadMasks(const ByteReader& in, const RawHeader& h, Layout& layout) {
    std::size_t end = kFileHeaderSize + h.size;
    if (layout.compression != Compression::Bitfields) {
        if (layout.bitCount == 16) layout.masks = {0x7C00u, 0x03E0u, 0x001Fu};
        if (layout.bitCount == 32) layout.masks = {0xFF0000u, 0xFF00u, 0xFFu};
        return end;
    }
    // The 40-byte header is followed by the masks; the longer ones hold them at the same place.
    if (h.size == 40) end += h.compression == 6 ? 16 : 12;
    for (std::size_t i = 0; i < 3; ++i) {
        layout.masks[i] = in.u32(54 + 4 * i);
        if (!MaskFits(layout.masks[i], layout.bitCount)) NotValid();
    }
    if ((layout.masks[0] | layout.masks[1] | layout.masks[2]) == 0) NotValid();
    return end;
}

void ReadPalette(const std::uint8_t* data, std::size_t size, const RawHeader& h, Layout& layout) {
    layout.palette.fill(Rgb32(kWhite));
    if (layout.bitCount > 8) return;
    const std::size_t start = kFileHeaderSize + h.size;
    const std::size_t entrySize = h.core ? 3 : 4;
    if (h.colorsUsed != 0 && std::uint64_t(h.colorsUsed) * entrySize > size - start) NotValid();
    std::uint64_t count = h.colorsUsed != 0 ? h.colorsUsed : 1u << layout.bitCount;
    count = std::min<std::uint64_t>(
        {count, 1u << layout.bitCount, (layout.dataOffset - start) / entrySize});
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + start + i * entrySize;
        layout.palette[i] = kOpaque | std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
    }
}

void CheckPixelData(std::size_t size, Layout& layout) {
    if (layout.dataOffset > size) NotValid();
    const std::uint64_t available = size - layout.dataOffset;
    const auto pixels = std::uint64_t(layout.width * layout.height);
    if (layout.compression == Compression::Rle8 || layout.compression == Compression::Rle4) {
        if ((pixels + kMaxRlePixelsPerByte - 1) / kMaxRlePixelsPerByte > available) NotValid();
        return;
    }
    layout.stride = (std::uint64_t(layout.width) * layout.bitCount + 31) / 32 * 4;
    if (std::uint64_t(layout.height) > available / layout.stride) NotValid();
}

Layout ReadLayout(const std::uint8_t* data, std::size_t size) {
    const ByteReader in(data, size);
    const RawHeader h = ReadRawHeader(in);
    Layout layout;
    layout.compression = CompressionOf(h);
    layout.bitCount = h.bitCount;
    if (h.planes != 1 || !BitCountFits(layout.compression, h.core, h.bitCount)) NotValid();
    layout.topDown = h.height < 0;
    layout.width = h.width;
    layout.height = h.height < 0 ? -h.height : h.height;
    if (layout.width < 1 || layout.width > kMaxSide || layout.height < 1 ||
        layout.height > kMaxSide)
        NotValid();
    if (layout.topDown &&
        (layout.compression == Compression::Rle8 || layout.compression == Compression::Rle4))
        NotValid();
    const std::size_t headersEnd = ReadMasks(in, h, layout);
    layout.dataOffset = in.u32(10);
    if (layout.dataOffset < headersEnd) NotValid();
    CheckPixelData(size, layout);
    ReadPalette(data, size, h, layout);
    // a whole picture, only too large to hold
    if (layout.width * layout.height > kMaxPixels) throw OutOfMemoryError();
    return layout;
}

// --- uncompressed rows ---

void IndexedRow(const std::uint8_t* src, std::uint32_t* dst, int width, int bits,
                const std::array<std::uint32_t, 256>& palette) {
    const unsigned perByte = 8u / unsigned(bits);
    const unsigned indexMask = (1u << bits) - 1;
    for (int x = 0; x < width; ++x) {
        const unsigned shift = 8u - unsigned(bits) * (unsigned(x) % perByte + 1);
        dst[x] = palette[(src[unsigned(x) / perByte] >> shift) & indexMask];
    }
}

// Each source byte of a 1 bpp row becomes 8 pixels at once.
class MonoRows {
public:
    explicit MonoRows(const std::array<std::uint32_t, 256>& palette) {
        for (unsigned byte = 0; byte < 256; ++byte)
            for (unsigned bit = 0; bit < 8; ++bit)
                m_eight[byte][bit] = palette[(byte >> (7 - bit)) & 1];
    }
    void row(const std::uint8_t* src, std::uint32_t* dst, int width) const {
        const int whole = width / 8;
        for (int i = 0; i < whole; ++i) std::memcpy(dst + 8 * i, m_eight[src[i]].data(), 32);
        const int rest = width % 8;
        if (rest) std::memcpy(dst + 8 * whole, m_eight[src[whole]].data(), 4 * std::size_t(rest));
    }

private:
    std::array<std::array<std::uint32_t, 8>, 256> m_eight;
};

void PaletteRow(const std::uint8_t* src, std::uint32_t* dst, int width,
                const std::array<std::uint32_t, 256>& palette) {
    for (int x = 0; x < width; ++x) dst[x] = palette[src[x]];
}

void Rgb24Row(const std::uint8_t* src, std::uint32_t* dst, int width) {
    for (int x = 0; x < width; ++x, src += 3)
        dst[x] = kOpaque | std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8 | src[0];
}

class MaskedRows {
public:
    MaskedRows(const std::array<std::uint32_t, 3>& masks, int bitCount)
        : m_red(masks[0]),
          m_green(masks[1]),
          m_blue(masks[2]),
          m_bytes(bitCount / 8),
          m_plain(bitCount == 32 &&
                  masks == std::array<std::uint32_t, 3>{0xFF0000u, 0xFF00u, 0xFFu}) {}
    void row(const std::uint8_t* src, std::uint32_t* dst, int width) const {
        for (int x = 0; x < width; ++x, src += m_bytes) {
            std::uint32_t p = src[0] | std::uint32_t(src[1]) << 8;
            if (m_bytes == 4) p |= std::uint32_t(src[2]) << 16 | std::uint32_t(src[3]) << 24;
            dst[x] = m_plain
                         ? kOpaque | p
                         : kOpaque | m_red.value(p) << 16 | m_green.value(p) << 8 | m_blue.value(p);
        }
    }

private:
    Channel m_red, m_green, m_blue;
    int m_bytes;
    bool m_plain;
};

template <typename RowFn>
void ForEachRow(const std::uint8_t* data, const Layout& layout, Rgb32Rows image, RowFn convert) {
    const int height = int(layout.height);
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* src = data + layout.dataOffset + std::size_t(r) * layout.stride;
        std::uint32_t* dst = image.row(layout.topDown ? r : height - 1 - r);
        convert(src, dst);
    }
}

void DecodeUncompressed(const std::uint8_t* data, const Layout& layout, Rgb32Rows image) {
    const int width = int(layout.width);
    const auto& palette = layout.palette;
    switch (layout.bitCount) {
        case 1: {
            const MonoRows mono(palette);
            ForEachRow(data, layout, image, [&](auto src, auto dst) { mono.row(src, dst, width); });
            return;
        }
        case 2:
        case 4:
            ForEachRow(data, layout, image, [&](auto src, auto dst) {
                IndexedRow(src, dst, width, layout.bitCount, palette);
            });
            return;
        case 8:
            ForEachRow(data, layout, image,
                       [&](auto src, auto dst) { PaletteRow(src, dst, width, palette); });
            return;
        case 24:
            ForEachRow(data, layout, image, [&](auto src, auto dst) { Rgb24Row(src, dst, width); });
            return;
        default: {
            const MaskedRows masked(layout.masks, layout.bitCount);
            ForEachRow(data, layout, image,
                       [&](auto src, auto dst) { masked.row(src, dst, width); });
        }
    }
}

// --- RLE ---

class RleDecoder {
public:
    RleDecoder(const std::uint8_t* data, std::size_t size, const Layout& layout, Rgb32Rows image)
        : m_pos(data + layout.dataOffset),
          m_end(data + size),
          m_width(layout.width),
          m_height(layout.height),
          m_nibbles(layout.compression == Compression::Rle4),
          m_palette(layout.palette),
          m_image(image) {}

    void run() {
        while (m_end - m_pos >= 2) {
            const unsigned count = m_pos[0];
            const unsigned code = m_pos[1];
            m_pos += 2;
            if (count > 0) {
                encodedRun(count, code);
            } else if (code == 0) {  // end of line
                m_x = 0;
                m_y = std::min(m_y + 1, m_height);
            } else if (code == 1) {  // end of bitmap
                return;
            } else if (code == 2) {
                if (m_end - m_pos < 2) return;
                delta(m_pos[0], m_pos[1]);
                m_pos += 2;
            } else if (!absoluteRun(code)) {
                return;
            }
        }
    }

private:
    std::uint32_t* claim(unsigned count) {
        if (m_y >= m_height || m_x + count > m_width) NotValid();
        std::uint32_t* row = m_image.row(int(m_height - 1 - m_y));
        std::uint32_t* at = row + m_x;
        m_x += count;
        return at;
    }
    void encodedRun(unsigned count, unsigned value) {
        std::uint32_t* dst = claim(count);
        if (!m_nibbles) {
            std::fill_n(dst, count, m_palette[value]);
            return;
        }
        const std::uint32_t pair[2] = {m_palette[value >> 4], m_palette[value & 15]};
        for (unsigned i = 0; i < count; ++i) dst[i] = pair[i & 1];
    }
    bool absoluteRun(unsigned count) {
        const std::size_t bytes = m_nibbles ? (count + 1) / 2 : count;
        if (std::size_t(m_end - m_pos) < bytes) return false;  // the data stops inside the run
        std::uint32_t* dst = claim(count);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned index = m_nibbles ? (m_pos[i / 2] >> (i % 2 ? 0 : 4)) & 15 : m_pos[i];
            dst[i] = m_palette[index];
        }
        m_pos += std::min<std::size_t>(bytes + (bytes & 1), std::size_t(m_end - m_pos));
        return true;
    }
    void delta(unsigned dx, unsigned dy) {
        if (m_x + dx > m_width || m_y + dy > m_height) NotValid();
        m_x += dx;
        m_y += dy;
    }

    const std::uint8_t* m_pos;
    const std::uint8_t* m_end;
    std::int64_t m_width;
    std::int64_t m_height;
    bool m_nibbles;
    const std::array<std::uint32_t, 256>& m_palette;
    Rgb32Rows m_image;
    std::int64_t m_x = 0;
    std::int64_t m_y = 0;  // rows from the bottom
};

// --- 1 bpp straight into black bits ---

// Eight file bytes of pixels, the first pixel in the top bit of the first, as 64 plane bits,
// the first pixel in bit 0: each byte's bits reversed in place.
std::uint64_t PlaneBits(std::uint64_t bytes) {
    bytes = (bytes >> 4 & 0x0F0F0F0F0F0F0F0Full) | (bytes & 0x0F0F0F0F0F0F0F0Full) << 4;
    bytes = (bytes >> 2 & 0x3333333333333333ull) | (bytes & 0x3333333333333333ull) << 2;
    return (bytes >> 1 & 0x5555555555555555ull) | (bytes & 0x5555555555555555ull) << 1;
}

// Only the palette's black is black: index 1's bits as they are, index 0's inverted, both or
// neither as all or nothing.
class MonoBlackRows {
public:
    MonoBlackRows(const std::array<std::uint32_t, 256>& palette, std::int64_t width)
        : m_zeroBlack(ColourOf(palette[0]) == kBlack),
          m_oneBlack(ColourOf(palette[1]) == kBlack),
          m_words(BlackPlane::wordsPerRow(int(width))),
          m_lastMask(width % 64 ? (std::uint64_t{1} << (width % 64)) - 1 : ~std::uint64_t{0}) {}

    void row(const std::uint8_t* src, std::uint64_t stride, std::uint64_t* dst) const {
        for (std::size_t i = 0; i < m_words; ++i) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, src + 8 * i, std::min<std::uint64_t>(8, stride - 8 * i));
            dst[i] = black(PlaneBits(bytes));
        }
        dst[m_words - 1] &= m_lastMask;
    }

private:
    std::uint64_t black(std::uint64_t ones) const {
        if (m_zeroBlack) return m_oneBlack ? ~std::uint64_t{0} : ~ones;
        return m_oneBlack ? ones : 0;
    }
    bool m_zeroBlack;
    bool m_oneBlack;
    std::size_t m_words;
    std::uint64_t m_lastMask;
};

BlackPlane DecodeMonoBlack(const std::uint8_t* data, const Layout& layout) {
    CheckMemoryFor(BlackPlane::byteSize(layout.width, layout.height), AvailableMemoryBytes());
    BlackPlane plane;
    try {
        plane = BlackPlane(int(layout.width), int(layout.height));
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
    const MonoBlackRows mono(layout.palette, layout.width);
    const int height = int(layout.height);
    for (int r = 0; r < height; ++r)
        mono.row(data + layout.dataOffset + std::size_t(r) * layout.stride, layout.stride,
                 plane.row(layout.topDown ? r : height - 1 - r));
    return plane;
}

// The pixel data's end as the headers place it; throws on headers that are not valid.
std::uint64_t BytesOfLayout(const ByteReader& in) {
    const RawHeader h = ReadRawHeader(in);
    Layout layout;
    layout.compression = CompressionOf(h);
    layout.bitCount = h.bitCount;
    if (h.planes != 1 || !BitCountFits(layout.compression, h.core, h.bitCount)) NotValid();
    layout.width = h.width;
    layout.height = h.height < 0 ? -h.height : h.height;
    if (layout.width < 1 || layout.width > kMaxSide || layout.height < 1 ||
        layout.height > kMaxSide)
        NotValid();
    const std::uint64_t headersEnd = ReadMasks(in, h, layout);
    const std::uint64_t dataOffset = in.u32(10);
    const std::uint64_t entrySize = h.core ? 3 : 4;
    const std::uint64_t paletteEnd = kFileHeaderSize + h.size + h.colorsUsed * entrySize;
    const auto pixels = std::uint64_t(layout.width * layout.height);
    std::uint64_t pixelEnd = 0;
    if (layout.compression == Compression::Rle8 || layout.compression == Compression::Rle4) {
        pixelEnd = dataOffset + 4 * (pixels + std::uint64_t(layout.height)) + 8;
    } else {
        const std::uint64_t stride = (std::uint64_t(layout.width) * layout.bitCount + 31) / 32 * 4;
        pixelEnd = dataOffset + std::uint64_t(layout.height) * stride;
    }
    return std::max({headersEnd, paletteEnd, pixelEnd});
}

}  // namespace

std::uint64_t BitmapBytesNeeded(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeaders = kFileHeaderSize + 124 + 16;  // the longest, with masks
    if (size < kHeaders) return kHeaders;  // more is needed, or the file has no more
    if (data[0] != 'B' || data[1] != 'M') return size;
    try {
        return BytesOfLayout(ByteReader(data, size));
    } catch (const PictureFileError&) {
        return size;  // the headers are refused whatever follows
    }
}

BitmapSize ReadBitmapSize(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    if (size < kFileHeaderSize) throw PictureFileError("Stream read error");
    if (data[0] != 'B' || data[1] != 'M') NotValid();
    const Layout layout = ReadLayout(data, size);
    return {int(layout.width), int(layout.height)};
}

void DecodeBitmapInto(const std::uint8_t* data, std::size_t size, Rgb32Rows image) {
    const Layout layout = ReadLayout(data, size);
    if (layout.compression == Compression::Rle8 || layout.compression == Compression::Rle4) {
        for (int y = 0; y < int(layout.height); ++y)
            std::fill_n(image.row(y), layout.width, Rgb32(kWhite));
        RleDecoder(data, size, layout, image).run();
    } else {
        DecodeUncompressed(data, layout, image);
    }
}

BlackPlane DecodeBitmapBlack(const std::uint8_t* data, std::size_t size) {
    const BitmapSize picture = ReadBitmapSize(data, size);
    if (size == 0) return BlackPlane();
    const Layout layout = ReadLayout(data, size);
    if (layout.bitCount == 1 && layout.compression == Compression::None)
        return DecodeMonoBlack(data, layout);
    // any other form through the 32-bit picture, as the window shows it
    const std::uint64_t pixels = std::uint64_t(picture.width) * std::uint64_t(picture.height);
    CheckMemoryFor(pixels * 4, AvailableMemoryBytes());
    std::unique_ptr<std::uint32_t[]> rgb32;
    try {
        rgb32 = std::make_unique_for_overwrite<std::uint32_t[]>(pixels);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
    AdviseHugePages(rgb32.get(), pixels * 4);
    const Rgb32Rows rows{rgb32.get(), std::size_t(picture.width)};
    DecodeBitmapInto(data, size, rows);
    return BlackPixelsOf(rows.first, rows.stride, picture.width, picture.height);
}

}  // namespace sparkburn
