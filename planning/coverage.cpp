/*
 * Paints the black pixels that one or two burned planes leave, and turns a BurnCount into the
 * summary's phrases. The painting combines the planes a 64-bit word at a time and visits single
 * pixels only where something is left; the texts work from finished counts alone.
 */
#include "coverage.h"

#include <bit>
#include <charconv>

namespace sparkburn {

void MarkUncovered(PixelRows picture, std::uint32_t mark, const SourcePicture& source,
                   const BlackPlane& burned, const BlackPlane* also) {
    const std::size_t words = BlackPlane::wordsPerRow(source.width());
    for (int y = 0; y < source.height(); ++y) {
        const std::uint64_t* black = source.blackRow(y);
        const std::uint64_t* first = burned.blackRow(y);
        const std::uint64_t* second = also ? also->blackRow(y) : nullptr;
        std::uint32_t* out = picture.first + static_cast<std::size_t>(y) * picture.stride;
        for (std::size_t w = 0; w < words; ++w) {
            // the bits past the width are clear in the black row
            std::uint64_t left = black[w] & ~first[w] & (second ? ~second[w] : ~std::uint64_t{0});
            // Each pass clears the lowest set bit, so the loop runs once per uncovered pixel: in
            // word 1, bits 1 and 3 paint columns 65 and 67.
            for (; left != 0; left &= left - 1)
                out[w * 64 + static_cast<std::size_t>(std::countr_zero(left))] = mark;
        }
    }
}

std::string CoverageText(const BurnCount& count, std::string_view start) {
    // Also keeps the division below from a zero divisor.
    if (count.black == 0) return std::string(start) + " nothing: the picture has no black area";
    const long double share =
        static_cast<long double>(count.covered) * 100 / static_cast<long double>(count.black);
    char buffer[64];
    // to_chars writes no terminating zero, so the text ends at result.ptr.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, share, std::chars_format::fixed, 1);
    std::string text(buffer, result.ptr);
    // never rounded up to all or down to nothing
    if (count.covered < count.black && text == "100.0") text = "99.9";
    // One pixel of 10000 is 0.01 %, which rounds to 0.0 and is shown as 0.1.
    if (count.covered > 0 && text == "0.0") text = "0.1";
    return std::string(start) + " " + text + " % of the black area (" +
           std::to_string(count.covered) + " of " + std::to_string(count.black) + " pixels)";
}

std::string WhiteText(std::int64_t sparksOnWhite, const BurnCount& count) {
    if (sparksOnWhite == 0) return {};
    return "Reaching white " + std::to_string(sparksOnWhite) + " sparks, " +
           std::to_string(count.white) + " white pixels burned";
}

}  // namespace sparkburn
