#pragma once
// A board-sized synthetic picture and a grid over it for the planning benchmarks.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "blackplane.h"
#include "grid.h"
#include "jobparameters.h"
#include "nullports.h"
#include "runplan.h"
#include "runports.h"

namespace sparkburn::bench {

// Black on white: 2 mm black stripes every 5 mm, cut by 1 mm white gaps every 3 mm.
inline BlackPlane BoardPicture() {
    BlackPlane plane(2362, 3780);
    for (int y = 0; y < plane.height(); ++y)
        for (int x = 0; x < plane.width(); ++x)
            if (x % 118 < 47 && y % 71 > 23) plane.row(y)[x / 64] |= std::uint64_t{1} << (x % 64);
    return plane;
}

// The board picture laid out as a run lays it out at Resolution 20 with the 400 um spot
// (2000 x 3200 grid points), with outputs that keep nothing.
struct BoardGrid {
    static constexpr std::int32_t kResolution = 20;
    const BlackPlane picture = BoardPicture();
    const std::int32_t columns = static_cast<std::int32_t>(GridWidth(picture.width(), kResolution));
    const std::int32_t rows = static_cast<std::int32_t>(GridHeight(picture.height(), kResolution));
    const std::int32_t radius = static_cast<std::int32_t>(SpotRadiusPx(400));
    const PixelTable pixelOf = MakeGrid(columns, rows, kResolution).pixelOf;
    NullCanvas canvas;
    DiscardPane pane;
    NoEvents pump;
    const RunOutputs outputs{canvas, pane, pump};
    const RunPlan plan = HeadlessPlan();

    // An all-false map with the pixel table, as the run makes it before sampling.
    Grid emptyGrid() const { return {TSparkMap(columns, rows), pixelOf}; }
};

}  // namespace sparkburn::bench
