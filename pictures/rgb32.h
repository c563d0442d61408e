#pragma once
// Pixels of Qt's Format_RGB32 rasters, which keep their high byte at 0xFF.

#include <cstdint>

#include "colours.h"

namespace sparkburn {

inline constexpr std::uint32_t kOpaque = 0xFF000000u;

// The raster pixel of a colour: 0xFFRRGGBB.
inline constexpr std::uint32_t Rgb32(Rgb colour) { return kOpaque | colour; }

}  // namespace sparkburn
