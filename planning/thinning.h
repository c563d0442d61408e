#pragma once
// Thinning: removes spark candidates so that along rows, columns and both diagonals a kept
// point is followed by a gap before the next one, while the last point of every run stays.

#include <cstdint>

#include "pixeltable.h"
#include "runwindow.h"
#include "sparkmap.h"

namespace sparkburn {

// The map being thinned and where its removals show: each removal clears the point, paints its
// preview pixel green (the background, wiping the red candidate mark) and pauses.
struct ThinningTarget {
    TSparkMap& map;
    const PixelTable& pixelOf;  // covers max(map width, map height) indices
    const RunWindow& window;
};

// Each pass works on the map as the previous one left it and removes a point only while the
// point beyond it in the pass's direction is set too. Spacings below 2 leave the map unchanged.
void ThinRows(const ThinningTarget& target, std::int64_t density);           // along x
void ThinColumns(const ThinningTarget& target, std::int64_t density);        // along y
void ThinDiagonals(const ThinningTarget& target, std::int64_t spacing);      // x and y growing
void ThinAntiDiagonals(const ThinningTarget& target, std::int64_t spacing);  // x falling, y growing

// The four passes in order: rows and columns at `density`, the diagonals at
// DiagonalSpacing(density).
void ThinSparkMap(const ThinningTarget& target, std::int32_t density);

}  // namespace sparkburn
