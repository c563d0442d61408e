#pragma once
// The grid a run lays over the picture: the spark map and the source-pixel coordinate of every
// grid index. Built once by the run, before sampling; every stage reads it, and sampling and
// thinning write its map.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sparkmap.h"

namespace sparkburn {

// Entry i is PixelOf(i, Resolution), computed once: the stages look grid points up millions of
// times, and the extended-precision formula is far too slow for that.
using PixelTable = std::vector<std::int32_t>;

struct Grid {
    TSparkMap map;
    PixelTable pixelOf;  // every index of a column or a row; empty when the map has no points

    std::int32_t columns() const { return map.width(); }  // GridWidth
    std::int32_t rows() const { return map.height(); }    // GridHeight

    // The indices of the pixel table of a `columns` x `rows` grid: none where it has no points.
    static std::int32_t indices(std::int32_t columns, std::int32_t rows) {
        return columns > 0 && rows > 0 ? std::max(columns, rows) : 0;
    }
    // The bytes MakeGrid allocates for such a grid: the map and the pixel table, each with the
    // allocator's slack.
    static std::uint64_t bytes(std::int32_t columns, std::int32_t rows);
};

// What a new map's points hold: false, or anything, for a map that sampling fills whole.
enum class NewPoints { False, Unset };

// The map of `columns` x `rows` points, all false (or unset), and PixelOf of its
// max(columns, rows) indices. The caller has checked that every coordinate fits 32 bits. Throws
// std::bad_alloc.
Grid MakeGrid(std::int32_t columns, std::int32_t rows, std::int32_t resolution,
              NewPoints points = NewPoints::False);

}  // namespace sparkburn
