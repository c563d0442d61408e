#pragma once
// What the sparks leave unburned, in the summary and the --uncovered picture: the black pixels
// that no spark's disc (SparkDisc: the spot's unrounded radius around the position its words
// write) reaches. Where a gap of the black area is narrower than the spot, the copper stays.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "blackplane.h"
#include "burnedarea.h"
#include "colours.h"
#include "runports.h"

namespace sparkburn {

// A black pixel that no disc covers, in the --uncovered picture: none of the preview's colours.
inline constexpr Rgb kUncovered = 0xFF00FF;  // magenta

// A raster's memory as rows of 32-bit pixels, each at least as wide as the picture.
struct PixelRows {
    std::uint32_t* first = nullptr;  // pixel 0 of row 0
    std::size_t stride = 0;          // pixels from the start of one row to the next
};

// Sets `mark` on every pixel of `picture` that is black in `source` and that neither plane has
// burned; every other pixel, and whatever lies past the width in a row, stays as it is.
void MarkUncovered(PixelRows picture, std::uint32_t mark, const SourcePicture& source,
                   const BlackPlane& burned, const BlackPlane* also = nullptr);

// "Covered 87.2 % of the black area (1234 of 1415 pixels)", `start` in place of "Covered".
// 100.0 % only when every black pixel is covered, 0.0 % only when none is.
std::string CoverageText(const BurnCount& count, std::string_view start = "Covered");

// "Reaching white 178 sparks, 286 white pixels burned"; empty when no spark reaches white.
std::string WhiteText(std::int64_t sparksOnWhite, const BurnCount& count);

}  // namespace sparkburn
