/*
 * Sizes and builds a grid, whose single pixel table serves columns and rows alike.
 */
#include "grid.h"

#include <algorithm>

#include "allocationslack.h"
#include "jobparameters.h"

namespace sparkburn {

std::uint64_t Grid::bytes(std::int32_t columns, std::int32_t rows) {
    const std::uint64_t map = TSparkMap::byteSize(columns, rows);
    const std::uint64_t pixels = sizeof(PixelTable::value_type) * indices(columns, rows);
    return map + AllocationSlack(map) + pixels + AllocationSlack(pixels);
}

Grid MakeGrid(std::int32_t columns, std::int32_t rows, std::int32_t resolution, NewPoints points) {
    Grid grid{
        points == NewPoints::Unset ? TSparkMap::unset(columns, rows) : TSparkMap(columns, rows),
        {}};
    // The longer side sets the table length, so a 4 x 7 grid gets 7 entries; at resolution 10,
    // entry 3 is 7 (7.09 rounded). Without points the loop does nothing.
    const std::int32_t indices = Grid::indices(columns, rows);
    grid.pixelOf.resize(static_cast<std::size_t>(indices));
    for (std::int32_t i = 0; i < indices; ++i)
        grid.pixelOf[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(PixelOf(i, resolution));
    return grid;
}

}  // namespace sparkburn
