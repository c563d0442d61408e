// The bitmap decoder on small files built here: every header and pixel form, the white fill of
// what RLE leaves out, and the refusal of damaged or impossible files.

#include "bmpdecoder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QImage>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "bitmapimage.h"
#include "errors.h"
#include "littleendian.h"
#include "picture.h"
#include "planepicture.h"

namespace sparkburn {
namespace {

// Test rows print as their name, in test output and in ctest's list.
template <typename Case>
requires requires(const Case& c) { c.name; }
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case structs. A case without a `name` member drops out through the constraint and keeps the
// default printing.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using Rows = std::vector<std::vector<std::uint32_t>>;  // top to bottom; 0xRRGGBB or indices

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000;
// The three bytes all differ, so a decoder that swaps channels gives another colour; white and
// black would hide that.
constexpr std::uint32_t kTeal = 0x123456;

// Overwrites four bytes in place, low byte first, so `out` must already reach to at + 4.
// BitmapFile uses it for the two header fields whose values are known after the rest is laid out.
void Set32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}

// What a tiny bitmap writer needs; the defaults make a valid 40-byte-header file.
struct BitmapFields {
    // 12 selects the short core header. For other sizes the common fields are written and then cut
    // or zero-filled to this length, which also lets a test ask for sizes that no header has.
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    // Negative means the rows are stored top-down; the caller must then pack the pixels in that
    // order as well.
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks{};    // after a 40-byte header, else inside it (52 and up)
    std::vector<std::uint32_t> palette{};  // 0xRRGGBB; 3-byte entries for the 12-byte header
    // Appended exactly as given, so the caller supplies row padding, RLE codes and any gap bytes
    // that `offBits` skips.
    Bytes pixels{};
    std::int64_t offBits = -1;  // -1: right after the palette
};

// Lays the file out in the order 14-byte file header, info header, masks, palette, pixels. The two
// fields that depend on lengths are written as zero first and patched later: the pixel offset
// before the pixels go in, the file size after them.
Bytes BitmapFile(const BitmapFields& f) {
    Bytes out = {'B', 'M'};
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);  // bfOffBits, set below
    // The core header has 16-bit sides and no room for compression, colours used or masks, so
    // those fields of `f` are dropped without notice when the size is 12.
    if (f.headerSize == 12) {
        Put32(out, 12);
        Put16(out, std::uint32_t(f.width));
        Put16(out, std::uint32_t(f.height));
        Put16(out, f.planes);
        Put16(out, f.bitCount);
    } else {
        // Built apart from `out` so that the resize below acts on the header alone and not on the
        // 14 bytes before it.
        Bytes body;
        Put32(body, f.headerSize);
        Put32(body, std::uint32_t(f.width));
        Put32(body, std::uint32_t(f.height));
        Put16(body, f.planes);
        Put16(body, f.bitCount);
        Put32(body, f.compression);
        // These five values fill header bytes 20 to 39; the colour count is the fourth and so
        // lands at byte 32.
        for (std::uint32_t v : {0u, 2835u, 2835u, f.colorsUsed, 0u}) Put32(body, v);
        // From 52 bytes up the masks belong to the header and start at its byte 40. They must go
        // in before the resize, which then fills the remainder with zeros.
        if (f.headerSize >= 52)
            for (std::uint32_t m : f.masks) Put32(body, m);
        // Cuts as well as extends: at 16 the header ends right after the bit count, at 24 two more
        // fields survive, at 124 zeros follow whatever masks were given.
        body.resize(f.headerSize);
        out.insert(out.end(), body.begin(), body.end());
        // Behind a 40-byte header the masks are separate data and push the palette and pixels
        // back: three of them move the default pixel offset from 54 to 66.
        if (f.headerSize == 40)
            for (std::uint32_t m : f.masks) Put32(out, m);
    }
    // Entries go out as blue, green, red, and a zero fourth byte except under the core header.
    // Three entries thus take 12 bytes, or 9 after a 12-byte header.
    for (std::uint32_t c : f.palette) {
        for (int shift : {0, 8, 16}) out.push_back(std::uint8_t(c >> shift));
        if (f.headerSize != 12) out.push_back(0);
    }
    // Must run before the pixels are appended, while the size of `out` is still the position where
    // they will begin. An explicit offset changes this field alone and moves no bytes.
    Set32(out, 10, f.offBits < 0 ? std::uint32_t(out.size()) : std::uint32_t(f.offBits));
    out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    Set32(out, 2, std::uint32_t(out.size()));
    return out;
}

// Stores rows bottom-up (or top-down), each padded to 4 bytes.
Bytes PackRows(const Rows& rows, int bitCount, bool topDown = false) {
    Bytes out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The file's first row is the picture's last unless `topDown` is set: of two rows,
        // bottom-up storage writes rows[1] and then rows[0].
        const auto& row = rows[topDown ? i : rows.size() - 1 - i];
        // Padding is counted from here and not from the start of the data. Three 24-bit pixels
        // take 9 bytes and get 3 more.
        const std::size_t start = out.size();
        if (bitCount < 8) {
            const std::size_t perByte = 8 / bitCount;
            // Rounds up to whole bytes: 3 pixels at 4 bits need (3 + 1) / 2 = 2. The new bytes
            // must be zero because the pixels are OR-ed in.
            out.resize(start + (row.size() + perByte - 1) / perByte, 0);
            // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 shifts by 4
            // and x = 1 by 0; the 1-bit row 1, 1, 0 becomes 0xC0.
            for (std::size_t x = 0; x < row.size(); ++x)
                out[start + x / perByte] |=
                    std::uint8_t(row[x] << (8 - bitCount * (x % perByte + 1)));
        } else {
            // Low byte first, so 0x123456 is stored as 56 34 12. For 16-bit pixels the bits above
            // the low two bytes are dropped.
            for (std::uint32_t v : row)
                for (int b = 0; b < bitCount / 8; ++b) out.push_back(std::uint8_t(v >> (8 * b)));
        }
        while ((out.size() - start) % 4) out.push_back(0);
    }
    return out;
}

QImage Decode(const Bytes& file) { return DecodeBitmap(file.data(), file.size()); }

::testing::AssertionResult Shows(const QImage& image, const Rows& want) {
    if (image.format() != QImage::Format_RGB32)
        return ::testing::AssertionFailure() << "format " << int(image.format());
    // Sizes are compared before any pixel is read, which keeps the loops inside both the image and
    // `want`. `want` needs at least one row, since its first one gives the width.
    if (image.height() != int(want.size()) || image.width() != int(want[0].size()))
        return ::testing::AssertionFailure() << "size " << image.width() << "x" << image.height();
    // Alpha is tested apart from the colour because `want` carries none: every pixel must be
    // opaque, whatever the file held in its top byte. The first difference ends the search and is
    // reported.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != want[y][x] || qAlpha(image.pixel(x, y)) != 255)
                return ::testing::AssertionFailure()
                       << "(" << x << "," << y << ") is " << std::hex << image.pixel(x, y)
                       << ", want " << want[y][x];
    return ::testing::AssertionSuccess();
}

// Gives the refusal's text, or "decoded" when nothing was thrown, so a file accepted by mistake
// shows up as a plain string mismatch. An exception outside the PictureFileError family passes
// through and fails the test.
std::string MessageOf(const Bytes& file) {
    try {
        Decode(file);
    } catch (const PictureFileError& e) {
        return e.what();
    }
    return "decoded";
}

// A 3 x 2 picture: odd width, so every row form needs padding.
const Rows kIndices = {{0, 1, 2}, {2, 0, 1}};
// kPicture is kIndices looked up in this palette, so the three constants must be changed together.
const std::vector<std::uint32_t> kPalette = {0x000000, kWhite, kTeal};
const Rows kPicture = {{0x000000, kWhite, kTeal}, {kTeal, 0x000000, kWhite}};

// --- header forms ---

struct HeaderCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint16_t bitCount;
};

// The sizes run from the 12-byte core header to the 124-byte one. At 16 bytes the file has no
// compression or colour count field at all, and the picture must still be read.
const HeaderCase kHeaderCases[] = {
    {"Core12", 12, 8},    {"Core12_4bpp", 12, 4}, {"Os2Short16", 16, 8}, {"Os2Part24", 24, 8},
    {"Os2Full64", 64, 8}, {"Info40", 40, 8},      {"V2_52", 52, 8},      {"V3_56", 56, 8},
    {"V4_108", 108, 8},   {"V5_124", 124, 4},
};

class HeaderForm : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderForm, ReadsThePicture) {
    const HeaderCase& c = GetParam();
    BitmapFields f;
    f.headerSize = c.headerSize;
    f.width = 3;
    f.height = 2;
    f.bitCount = c.bitCount;
    // `colorsUsed` stays 0 while the file holds three entries, far fewer than 4 or 8 bits can
    // index; the pixels follow directly after them.
    f.palette = kPalette;
    f.pixels = PackRows(kIndices, c.bitCount);
    EXPECT_TRUE(Shows(Decode(BitmapFile(f)), kPicture));
}

// The row's name becomes part of the test name, so names must be unique within the table and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bmp, HeaderForm, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- bit counts, padding, orientation ---

struct PixelCase {
    const char* name;
    std::uint16_t bitCount;
    Rows stored;  // indices or pixel values as the file holds them
};

// In the indexed rows each value must be below 3, the size of kPalette. Rgb32 starts with a pixel
// whose top byte is 0xFF and goes on with one where it is 0, to show that neither changes the
// colour.
const PixelCase kPixelCases[] = {
    {"Mono1", 1, {{0, 1, 0}, {1, 1, 0}}},
    {"Pal2", 2, {{0, 1, 2}, {2, 0, 1}}},
    {"Pal4", 4, {{0, 1, 2}, {2, 0, 1}}},
    {"Pal8", 8, {{0, 1, 2}, {2, 0, 1}}},
    {"Rgb555", 16, {{0x0000, 0x7FFF, 0x7C00}, {0x03E0, 0x001F, 0x0421}}},
    {"Rgb24", 24, {{0x000000, kWhite, kTeal}, {kTeal, 0x000000, kWhite}}},
    {"Rgb32", 32, {{0xFF000000, 0x00FFFFFF, kTeal}, {kTeal, 0x000000, kWhite}}},
};

// Indices are looked up in kPalette; the 16, 24 and 32-bit results are written out by hand and
// must be kept in step with the rows of kPixelCases.
Rows ExpectedFor(const PixelCase& c) {
    if (c.bitCount <= 8) {
        Rows out = c.stored;
        for (auto& row : out)
            for (auto& v : row) v = kPalette[v];
        return out;
    }
    if (c.bitCount == 16)  // 5-5-5: 0x0421 is 1, 1, 1, widened to 8 each
        return {{0x000000, kWhite, kRed}, {0x00FF00, 0x0000FF, 0x080808}};
    return {{0x000000, kWhite, kTeal}, {kTeal, 0x000000, kWhite}};  // the top byte is ignored
}

class PixelForm : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelForm, BottomUpAndTopDownShowTheSamePicture) {
    const PixelCase& c = GetParam();
    // The sign of the height and the order in PackRows flip together, so both files describe one
    // picture and share one expectation.
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        BitmapFields f;
        f.width = 3;
        f.height = topDown ? -2 : 2;
        f.bitCount = c.bitCount;
        if (c.bitCount <= 8) f.palette = kPalette;
        // Three for the indexed forms and 0 for the others. Mono1 therefore announces three
        // colours although one bit can pick just the first two.
        f.colorsUsed = std::uint32_t(f.palette.size());
        f.pixels = PackRows(c.stored, c.bitCount, topDown);
        EXPECT_TRUE(Shows(Decode(BitmapFile(f)), ExpectedFor(c)));
    }
}

INSTANTIATE_TEST_SUITE_P(Bmp, PixelForm, ::testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpDecoder, ReadsWidthsAroundWholeBytesOfOneBitRows) {
    // 1 bpp goes 8 pixels per byte: widths just under, at and over a byte and a padded row.
    for (int width : {1, 7, 8, 9, 31, 32, 33}) {
        SCOPED_TRACE(width);
        Rows indices(2, std::vector<std::uint32_t>(width));
        Rows want(2, std::vector<std::uint32_t>(width));
        for (int x = 0; x < width; ++x) {
            // Row 0 starts 0, 1, 0, 0, 1 and repeats every 5 pixels, which does not fit into 8, so
            // a row read from the wrong byte differs. Row 1 is its inverse, so swapped rows differ
            // too.
            indices[0][x] = (x * 7 + 3) % 5 < 2;
            indices[1][x] = 1 - indices[0][x];
            for (int y = 0; y < 2; ++y) want[y][x] = indices[y][x] ? kWhite : 0;
        }
        BitmapFields f;
        f.width = width;
        f.height = 2;
        f.bitCount = 1;
        f.palette = {0x000000, kWhite};
        f.pixels = PackRows(indices, 1);
        EXPECT_TRUE(Shows(Decode(BitmapFile(f)), want));
    }
}

// A 1 bpp file of 3 rows decoded straight into black bits gives the black of its 32-bit picture.
void ExpectOneBitBlackAsPicture(int width, const std::vector<std::uint32_t>& palette,
                                std::uint32_t header, bool topDown) {
    SCOPED_TRACE(std::to_string(width) + " wide, header " + std::to_string(header) +
                 (topDown ? ", top-down" : "") + ", palette of " + std::to_string(palette.size()));
    Rows indices(3, std::vector<std::uint32_t>(std::size_t(width)));
    // The pattern repeats every 7 pixels and is shifted from row to row: row 0 begins 1, 0, 0, 1,
    // while rows 1 and 2 begin with 0.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) indices[y][x] = (x * 5 + y * 3) % 7 < 3;
    BitmapFields f;
    f.headerSize = header;
    f.width = width;
    f.height = topDown ? -3 : 3;
    f.bitCount = 1;
    f.palette = palette;
    f.colorsUsed = header == 12 ? 0 : std::uint32_t(palette.size());
    f.pixels = PackRows(indices, 1, topDown);
    const Bytes file = BitmapFile(f);
    const BlackPlane plane = DecodeBitmapBlack(file.data(), file.size());
    // The ordinary decoder serves as the reference here, so this comparison shows that the two
    // paths agree, not that either is right.
    EXPECT_TRUE(plane == BlackPixelsOf(Decode(file)));
    // A check that does not lean on the other decoder. At x = 0, y = 2 the pattern gives 6 % 7,
    // not below 3, so the index is 0, the pixel white and its bit clear.
    if (palette[0] == kWhite) {  // black where the index is 1
        EXPECT_EQ(plane.blackRow(2)[0] & 1, indices[2][0]);
    }
}

// Decoded straight into black bits, a 1 bpp file gives the black of its 32-bit picture, whatever
// its palette (only RGB(0,0,0) is black), width, row order and header.
TEST(BmpDecoder, OneBitFileAsBlackBitsIsTheBlackOfItsPicture) {
    // In order: black first, black second, both black, none black, a near-black that must not
    // count as black, and a single entry, which leaves index 1 without a colour.
    const std::vector<std::uint32_t> palettes[] = {{0x000000, kWhite},   {kWhite, 0x000000},
                                                   {0x000000, 0x000000}, {kRed, kTeal},
                                                   {0x000001, 0x000000}, {0x000000}};
    // 63, 64 and 65 put the row's end just before, at and just after 64 pixels; 130 runs two
    // pixels past 128.
    for (int width : {1, 63, 64, 65, 130})
        for (const auto& palette : palettes)
            for (const std::uint32_t header : {12u, 40u})
                for (const bool topDown : {false, true})
                    if (header != 12 || !topDown)  // the core header has no top-down rows
                        ExpectOneBitBlackAsPicture(width, palette, header, topDown);
    // No data at all is an empty plane and not an error, as with DecodeBitmap.
    EXPECT_EQ(DecodeBitmapBlack(nullptr, 0).width(), 0);
}

TEST(BmpDecoder, HonoursThePixelOffset) {
    // Gap bytes between palette and pixels; an OS/2 palette cut short by the pixel offset.
    BitmapFields gap;
    gap.width = 3;
    gap.height = 2;
    gap.palette = kPalette;
    gap.colorsUsed = 3;
    // File header, info header, three palette entries and ten gap bytes: 76, where the palette
    // itself ends at 66.
    gap.offBits = 14 + 40 + 3 * 4 + 10;
    // The filler is index 1, a valid one, so a decoder that began right after the palette would
    // show white pixels rather than fail.
    gap.pixels = Bytes(10, 0x01);
    const Bytes rows = PackRows(kIndices, 8);
    gap.pixels.insert(gap.pixels.end(), rows.begin(), rows.end());
    EXPECT_TRUE(Shows(Decode(BitmapFile(gap)), kPicture));

    BitmapFields core;  // 2 of 256 entries, then the pixels: index 2 is beyond the palette
    core.headerSize = 12;
    core.width = 3;
    core.height = 2;
    // Two 3-byte entries put the pixels at 14 + 12 + 6 = 32; whatever lies from there on must not
    // be taken for further colours.
    core.palette = {0x000000, kTeal};
    core.pixels = PackRows(kIndices, 8);
    EXPECT_TRUE(Shows(Decode(BitmapFile(core)), {{0, kTeal, kWhite}, {kWhite, 0, kTeal}}));
}

TEST(BmpDecoder, IndexBeyondThePaletteIsWhite) {
    BitmapFields f;
    f.width = 4;
    f.height = 1;
    f.colorsUsed = 2;
    // Neither entry is white, so the result differs from wrapping (index 2 would be teal) and from
    // clamping to the last entry (black).
    f.palette = {kTeal, 0x000000};
    f.pixels = PackRows({{0, 1, 2, 255}}, 8);
    EXPECT_TRUE(Shows(Decode(BitmapFile(f)), {{kTeal, 0, kWhite, kWhite}}));
}

// --- bit fields ---

struct MaskCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint32_t compression;  // 3 BI_BITFIELDS, 6 BI_ALPHABITFIELDS
    std::uint16_t bitCount;
    // Red, green, blue, then alpha where the row has a fourth.
    std::vector<std::uint32_t> masks;
    std::uint32_t pixel;
    std::uint32_t want;
};

// Narrow channels are stretched over the full range: in ThreeBitOne 0x49 is 1, 1, 1 of 7, each
// giving 0x24, and in Rgb565Low the six-bit green 1 gives 4 where a five-bit 1 gives 8. Wide
// channels keep their top 8 bits, 0x200 of ten becoming 0x80. The exception is TenBitLowNotBlack:
// a blue of 1 would shift down to 0, yet must come out as 1 so that the pixel is not black.
const MaskCase kMaskCases[] = {
    {"OneBitChannelsOn", 40, 3, 16, {0x4, 0x2, 0x1}, 0x7, kWhite},
    {"OneBitChannelsOff", 40, 3, 16, {0x4, 0x2, 0x1}, 0x8, 0x000000},
    {"OneBitRedOnly", 40, 3, 16, {0x4, 0x2, 0x1}, 0x4, kRed},
    {"Rgb565Full", 40, 3, 16, {0xF800, 0x07E0, 0x001F}, 0xFFFF, kWhite},
    {"Rgb565Low", 40, 3, 16, {0xF800, 0x07E0, 0x001F}, 0x0821, 0x080408},
    {"ThreeBitSeven", 40, 3, 16, {0x1C0, 0x38, 0x7}, 0x1C0, kRed},
    {"ThreeBitOne", 40, 3, 16, {0x1C0, 0x38, 0x7}, 0x49, 0x242424},
    {"TenBitKeepsTopBits", 40, 3, 32, {0x3FF00000, 0xFFC00, 0x3FF}, 0x3FF00000 | 0x200, 0xFF0080},
    {"TenBitLowNotBlack", 40, 3, 32, {0x3FF00000, 0xFFC00, 0x3FF}, 0x00000001, 0x000001},
    {"ZeroMaskChannelIsZero", 40, 3, 16, {0xFF00, 0x00FF, 0}, 0xFFFF, 0xFFFF00},
    {"SwappedOrder32", 40, 3, 32, {0xFF, 0xFF00, 0xFF0000}, 0x563412, kTeal},
    {"AlphaIgnored", 40, 6, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x00FFFFFF, kWhite},
    {"V3HeaderMasks", 56, 3, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x0F0F, 0xFF00FF},
    {"V5HeaderMasks", 124, 3, 32, {0xFF000000, 0xFF0000, 0xFF00, 0}, 0x12345600, kTeal},
    {"V4MasksUnusedWithoutBitfields", 108, 0, 16, {0xF, 0xF0, 0xF00}, 0x7C00, kRed},
};

class BitFields : public ::testing::TestWithParam<MaskCase> {};

TEST_P(BitFields, WidenEachChannelToEightBits) {
    const MaskCase& c = GetParam();
    BitmapFields f;
    f.headerSize = c.headerSize;
    f.width = 1;
    f.height = 1;
    f.bitCount = c.bitCount;
    f.compression = c.compression;
    // BitmapFile places these by header size: after the 40-byte header, or inside the longer ones.
    f.masks = c.masks;
    f.pixels = PackRows({{c.pixel}}, c.bitCount);
    EXPECT_TRUE(Shows(Decode(BitmapFile(f)), {{c.want}}));
}

INSTANTIATE_TEST_SUITE_P(Bmp, BitFields, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- RLE ---

struct RleCase {
    const char* name;
    std::uint32_t compression;  // 1 RLE8, 2 RLE4
    Bytes data;
    Rows want;  // 4 x 3, the palette being {black, teal}
};

constexpr std::uint32_t B = 0x000000;
constexpr std::uint32_t T = kTeal;
// White is not in the RLE palette, so in the expected rows it marks pixels that no run has drawn.
constexpr std::uint32_t W = kWhite;

// Data fills the picture from the bottom, so the last row of `want` is drawn first. In
// Rle8DeltaSkips, 1 1 draws teal at x = 0, 0 2 2 1 moves from x = 1 to x = 3 one row up, and 1 0
// draws black there. In Rle4Runs, 4 0x10 alternates the two halves of the byte: teal, black, teal,
// black. Rle8DataJustStops announces three literal pixels with two bytes left: that row stays
// white and the file is still accepted.
const RleCase kRleCases[] = {
    {"Rle8Full",
     1,
     {4, 0, 0, 0, 2, 1, 2, 0, 0, 0, 0, 4, 0, 1, 0, 1, 0, 0, 0, 1},
     {{B, T, B, T}, {T, T, B, B}, {B, B, B, B}}},
    {"Rle8EarlyEndOfLine",
     1,
     {1, 1, 0, 0, 0, 0, 2, 1, 0, 1},
     {{T, T, W, W}, {W, W, W, W}, {T, W, W, W}}},
    {"Rle8DeltaSkips",
     1,
     {1, 1, 0, 2, 2, 1, 1, 0, 0, 1},
     {{W, W, W, W}, {W, W, W, B}, {T, W, W, W}}},
    {"Rle8EndOfBitmapEarly", 1, {4, 0, 0, 1, 4, 0}, {{W, W, W, W}, {W, W, W, W}, {B, B, B, B}}},
    {"Rle8DataJustStops", 1, {4, 1, 0, 0, 0, 3, 0, 1}, {{W, W, W, W}, {W, W, W, W}, {T, T, T, T}}},
    {"Rle8AbsoluteOddPadded",
     1,
     {0, 3, 1, 0, 1, 0, 1, 0, 0, 1},
     {{W, W, W, W}, {W, W, W, W}, {T, B, T, B}}},
    {"Rle4Runs",
     2,
     {4, 0x10, 0, 0, 3, 0x11, 0, 0, 0, 1},
     {{W, W, W, W}, {T, T, T, W}, {T, B, T, B}}},
    {"Rle4AbsoluteAndDelta",
     2,
     {0, 3, 0x10, 0x10, 0, 2, 0, 2, 1, 0x01, 0, 1},
     {{W, W, W, B}, {W, W, W, W}, {T, B, T, W}}},
};

class RleForm : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleForm, LeavesWhatTheFileSkipsWhite) {
    const RleCase& c = GetParam();
    BitmapFields f;
    f.width = 4;
    f.height = 3;
    // The two must match: RLE8 goes with 8 bits and RLE4 with 4.
    f.bitCount = c.compression == 1 ? 8 : 4;
    f.compression = c.compression;
    f.palette = {0x000000, kTeal};
    f.colorsUsed = 2;
    f.pixels = c.data;
    EXPECT_TRUE(Shows(Decode(BitmapFile(f)), c.want));
}

INSTANTIATE_TEST_SUITE_P(Bmp, RleForm, ::testing::ValuesIn(kRleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- refusals ---

BitmapFields ValidRgb24() {
    // Starting point for most refusals: 54 bytes of headers, no palette, and two rows of 12 bytes.
    BitmapFields f;
    f.width = 3;
    f.height = 2;
    f.bitCount = 24;
    f.pixels = PackRows(kPicture, 24);
    return f;
}

// The bit count keeps its default of 8, as RLE8 needs. `data` may be as short as the end code 0 1,
// which leaves the whole 4 x 3 picture white.
BitmapFields ValidRle8(Bytes data) {
    BitmapFields f;
    f.width = 4;
    f.height = 3;
    f.compression = 1;
    f.palette = {0x000000, kTeal};
    f.colorsUsed = 2;
    f.pixels = std::move(data);
    return f;
}

// The edit is made on a copy of the fields before the file is built, so the pixel offset and file
// size still fit the edited layout unless the edit sets the offset itself.
template <typename Edit>
Bytes Edited(BitmapFields f, Edit edit) {
    edit(f);
    return BitmapFile(f);
}

// A 3 x 2 picture with bit fields; offBits -1 puts the pixels right after the masks.
Bytes Masked(std::uint16_t bitCount, std::vector<std::uint32_t> masks, std::int64_t offBits = -1) {
    // The pixels are the colours of kPicture cut to the bit count, so a 16-bit file is well formed
    // but does not show kPicture.
    return BitmapFile({.width = 3,
                       .height = 2,
                       .bitCount = bitCount,
                       .compression = 3,
                       .masks = std::move(masks),
                       .pixels = PackRows(kPicture, bitCount),
                       .offBits = offBits});
}

Bytes CutShort() {
    Bytes file = BitmapFile(ValidRgb24());
    // The last row is 9 bytes of pixels and 3 of padding, so no pixel is lost and the file must be
    // refused all the same.
    file.pop_back();  // the last row's padding is part of the data
    return file;
}

Bytes NotBm() {
    Bytes file = BitmapFile(ValidRgb24());
    file[0] = 'M';
    file[1] = 'B';
    return file;
}

// Announces 25 million pixels with 100 bytes of data; as 24-bit rows they would need 75 million
// bytes.
Bytes BigPicture(std::uint32_t compression) {
    return BitmapFile({.width = 5000,
                       .height = 5000,
                       .bitCount = std::uint16_t(compression == 1 ? 8 : 24),
                       .compression = compression,
                       .pixels = Bytes(100, 0)});
}

struct BadCase {
    const char* name;
    Bytes file;
};

// Built during static initialisation from kPicture and kWhite, which must therefore stay above it
// in this file. Offsets are chosen against the layout: 40 is inside the 54 bytes of headers, and
// 60 is between them and the end of the masks at 66. The RLE rows overstep a 4 x 3 picture by a
// little, such as a run of 5, or a run after three row ends.
const BadCase kBadCases[] = {
    {"FourteenBytesOfBM", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"NotBM", NotBm()},
    {"HeaderSize14", Edited(ValidRgb24(), [](auto& f) { f.headerSize = 14; })},
    {"HeaderSize66", Edited(ValidRgb24(), [](auto& f) { f.headerSize = 66; })},
    {"HeaderSize200", Edited(ValidRgb24(), [](auto& f) { f.headerSize = 200; })},
    {"HeaderPastEnd", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0}},
    {"TwoPlanes", Edited(ValidRgb24(), [](auto& f) { f.planes = 2; })},
    {"BitCount3", Edited(ValidRgb24(), [](auto& f) { f.bitCount = 3; })},
    {"BitCount64", Edited(ValidRgb24(), [](auto& f) { f.bitCount = 64; })},
    {"CoreBitCount16", BitmapFile({.headerSize = 12, .width = 3, .height = 2, .bitCount = 16})},
    {"Rle8With4Bits", Edited(ValidRle8({0, 1}), [](auto& f) { f.bitCount = 4; })},
    {"BitfieldsWith24Bits", Masked(24, {0xFF0000, 0xFF00, 0xFF})},
    {"Jpeg", Edited(ValidRgb24(), [](auto& f) { f.compression = 4; })},
    {"Png", Edited(ValidRgb24(), [](auto& f) { f.compression = 5; })},
    {"Os2Huffman", BitmapFile({.headerSize = 64,
                               .width = 3,
                               .height = 2,
                               .bitCount = 1,
                               .compression = 3,
                               .palette = {0, kWhite},
                               .pixels = PackRows({{0, 1, 0}, {1, 0, 1}}, 1)})},
    {"Os2Rle24", BitmapFile({.headerSize = 64,
                             .width = 3,
                             .height = 2,
                             .bitCount = 24,
                             .compression = 4,
                             .pixels = Bytes(24, 0)})},
    {"ZeroWidth", Edited(ValidRgb24(), [](auto& f) { f.width = 0; })},
    {"NegativeWidth", Edited(ValidRgb24(), [](auto& f) { f.width = -3; })},
    {"ZeroHeight", Edited(ValidRgb24(), [](auto& f) { f.height = 0; })},
    {"MostNegativeHeight", Edited(ValidRgb24(), [](auto& f) { f.height = INT32_MIN; })},
    {"TopDownRle", Edited(ValidRle8({0, 1}), [](auto& f) { f.height = -3; })},
    {"CutShort", CutShort()},
    {"OffsetIntoHeader", Edited(ValidRgb24(), [](auto& f) { f.offBits = 40; })},
    {"OffsetPastEnd", Edited(ValidRgb24(), [](auto& f) { f.offBits = 1000; })},
    {"OffsetIntoMasks", Masked(32, {0xFF0000, 0xFF00, 0xFF}, 60)},
    {"PaletteRunsPastTheFile", Edited(ValidRle8(Bytes(12, 0)),
                                      [](auto& f) {
                                          f.compression = 0;
                                          // 300 entries would take 1200 bytes from offset 54,
                                          // while the whole file has 74.
                                          f.colorsUsed = 300;
                                      })},
    {"Huge24BitHeaderLittleData", BigPicture(0)},
    {"HugeRleHeaderLittleData", BigPicture(1)},
    {"RleLeavingMostOut", Edited(ValidRle8({0, 1}),
                                 [](auto& f) {
                                     // One pixel more than two bytes of RLE data may stand for: 2
                                     // x 256 = 512 is accepted in
                                     // ReadsTheFilesTheRefusalsStartFrom.
                                     f.width = 513;
                                     f.height = 1;
                                 })},
    {"AllMasksZero", Masked(32, {0, 0, 0})},
    {"MaskWithAGap", Masked(32, {0xF0F000, 0xF00, 0xFF})},
    {"MaskBeyond16Bits", Masked(16, {0x1F0000, 0x3E0, 0x1F})},
    {"RleRunPastRightEdge", BitmapFile(ValidRle8({5, 1, 0, 1}))},
    {"RleRunAfterARowEnd", BitmapFile(ValidRle8({4, 1, 1, 1, 0, 1}))},
    {"RleAbsolutePastRightEdge", BitmapFile(ValidRle8({2, 1, 0, 3, 1, 1, 1, 0, 0, 1}))},
    {"RlePastBottom", BitmapFile(ValidRle8({0, 0, 0, 0, 0, 0, 1, 1, 0, 1}))},
    {"RleDeltaPastRightEdge", BitmapFile(ValidRle8({0, 2, 5, 0, 0, 1}))},
    {"RleDeltaPastBottom", BitmapFile(ValidRle8({0, 2, 0, 4, 0, 1}))},
    {"Rle4RunPastRightEdge", Edited(ValidRle8({5, 0x11, 0, 1}),
                                    [](auto& f) {
                                        // Bit count and compression change together, because a
                                        // mismatch is refused by itself, as in Rle8With4Bits, and
                                        // the overlong run would go untested.
                                        f.bitCount = 4;
                                        f.compression = 2;
                                    })},
};

class Refused : public ::testing::TestWithParam<BadCase> {};

// All these refusals share one message, so a failure is told apart by the row's name; an accepted
// file shows as "decoded".
TEST_P(Refused, AsNotValid) { EXPECT_EQ(MessageOf(GetParam().file), "Bitmap image is not valid"); }

INSTANTIATE_TEST_SUITE_P(Bmp, Refused, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole, valid pictures too large to hold: the one message of a shortage, before any pixel is
// decoded or allocated, whether beyond the decoder's 2^28 pixels or beyond what the process
// may still have. A file cut short stays not valid.
TEST(BmpDecoder, TooLargeToHoldIsOutOfMemory) {
    // One byte of data per 256 pixels, plus one, is enough for the file not to be refused as
    // leaving most of the picture out, so that its size is what decides.
    const auto rle8 = [](std::int32_t side) {
        return BitmapFile({.width = side,
                           .height = side,
                           .compression = 1,
                           .palette = {0, kWhite},
                           .pixels = Bytes(std::size_t(side) * side / 256 + 1, 0)});
    };
    const Bytes board30000 = rle8(30000);
    EXPECT_THROW(Decode(board30000), OutOfMemoryError) << "30000 x 30000 RLE8";
    // A row of 16500 bits is 2063 bytes, padded to 2064, so the data is complete to the last byte.
    const Bytes mono = BitmapFile(
        {.width = 16500, .height = 16500, .bitCount = 1, .pixels = Bytes(16500 * 2064, 0)});
    EXPECT_THROW(Decode(mono), OutOfMemoryError) << "16500 x 16500 1 bpp, 2^28 + 4 Mi pixels";
    // One byte less turns the shortage into a damaged file, so completeness has to be checked
    // before size.
    EXPECT_EQ(MessageOf(Bytes(mono.begin(), mono.end() - 1)), "Bitmap image is not valid");

    // 4000 x 4000 takes 64 MB as RGB32; leave the process 32 MB more address space
    const Bytes board4000 = rle8(4000);
    std::ifstream status("/proc/self/status");
    std::uint64_t vmSize = 0;
    // The line gives kilobytes: substr skips the label, and stoull passes over the blanks and
    // stops at the unit.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) vmSize = std::stoull(line.substr(7)) * 1024;
    ASSERT_GT(vmSize, 0u);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit lowered = saved;
    // The soft limit alone is lowered; with the hard limit untouched, the process may raise it
    // again afterwards.
    lowered.rlim_cur = vmSize + (32u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    bool outOfMemory = false;
    try {
        Decode(board4000);
    } catch (const OutOfMemoryError&) {
        outOfMemory = true;
    }
    // The old limit comes back before the result is checked, since reporting a failure may itself
    // need memory.
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_TRUE(outOfMemory) << "4000 x 4000 under a 32 MB allowance";
    // Shows that the limit caused the refusal and not the file. The data is all zero, 31250 row
    // ends for 4000 rows, so row ends beyond the bottom are accepted as long as nothing is drawn
    // there.
    EXPECT_EQ(Decode(board4000).width(), 4000) << "the same picture without the limit";
}

TEST(BmpDecoder, EmptyFileIsTheEmptyPicture) { EXPECT_TRUE(DecodeBitmap(nullptr, 0).isNull()); }

TEST(BmpDecoder, ShorterThanTheFileHeaderIsAStreamReadError) {
    const Bytes file = BitmapFile(ValidRgb24());
    // 13 is one byte short of the file header. Size 0 is the empty picture, and 14 bytes are
    // already refused as not valid, in FourteenBytesOfBM.
    for (std::size_t size = 1; size <= 13; ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(MessageOf(Bytes(file.begin(), file.begin() + std::ptrdiff_t(size))),
                  "Stream read error");
    }
}

TEST(BmpDecoder, ReadsTheFilesTheRefusalsStartFrom) {
    // The refusals above are each about their one edit: the files they start from are read.
    EXPECT_TRUE(Shows(Decode(BitmapFile(ValidRgb24())), kPicture));
    EXPECT_TRUE(Shows(Decode(Masked(32, {0xFF0000, 0xFF00, 0xFF})), kPicture));
    // Only acceptance is checked, because the 16-bit pixels are cut-off colours with no picture to
    // compare.
    EXPECT_NO_THROW(Decode(Masked(16, {0x7C00, 0x3E0, 0x1F})));
    EXPECT_NO_THROW(Decode(BitmapFile(ValidRle8(Bytes(12, 0)))));
    // The accepted side of the limit in RleLeavingMostOut: 512 pixels from two bytes, all left
    // white.
    const QImage blank = Decode(Edited(ValidRle8({0, 1}), [](auto& f) {
        f.width = 512;
        f.height = 1;
    }));
    EXPECT_TRUE(Shows(blank, {std::vector<std::uint32_t>(512, kWhite)}));
    // A run of exactly the row's width fits, where RleRunPastRightEdge has one pixel more.
    EXPECT_TRUE(Shows(Decode(BitmapFile(ValidRle8({4, 1, 0, 1}))),
                      {{W, W, W, W}, {W, W, W, W}, {T, T, T, T}}));
}

}  // namespace
}  // namespace sparkburn
