#include "grid.h"

#include <algorithm>

#include "jobparameters.h"

namespace sparkburn {

Grid MakeGrid(std::int32_t columns, std::int32_t rows, std::int32_t resolution, NewPoints points) {
    Grid grid{
        points == NewPoints::Unset ? TSparkMap::Unset(columns, rows) : TSparkMap(columns, rows),
        {}};
    const std::int32_t indices = columns > 0 && rows > 0 ? std::max(columns, rows) : 0;
    grid.pixelOf.resize(static_cast<std::size_t>(indices));
    for (std::int32_t i = 0; i < indices; ++i)
        grid.pixelOf[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(PixelOf(i, resolution));
    return grid;
}

}  // namespace sparkburn
