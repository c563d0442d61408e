#pragma once
// PixelOf for every grid index of a run, computed once: the stages look grid points up millions
// of times, and the extended-precision formula is far too slow for that.

#include <cstdint>
#include <vector>

#include "jobparameters.h"

namespace sparkburn {

// Entry i is PixelOf(i) for 0 <= i < count. The caller has checked that every entry fits 32 bits.
using PixelTable = std::vector<std::int32_t>;

inline PixelTable MakePixelTable(std::int64_t count, std::int32_t resolution) {
    PixelTable table(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(PixelOf(i, resolution));
    return table;
}

}  // namespace sparkburn
