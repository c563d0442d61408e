#pragma once
// The colours of the source picture and the preview, as 0xRRGGBB in the low 24 bits.

#include <cstdint>

namespace sparkburn {

using Rgb = std::uint32_t;  // 0xRRGGBB
inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kRed = 0xFF0000;
inline constexpr Rgb kGreen = 0x008000;
inline constexpr Rgb kWhite = 0xFFFFFF;

// The colour bits of a pixel whose high byte is unspecified (a source picture's row).
inline constexpr Rgb ColourOf(std::uint32_t pixel) { return pixel & 0xFFFFFFu; }

}  // namespace sparkburn
