#pragma once
// The pixels of a filled ellipse, row by row: what the preview canvas paints for a disc, and
// what the command line counts as the area a disc covers.

#include <cstdint>
#include <utility>

namespace sparkburn {

// first, last-plus-one column offset in the box; {0, 0} for a row with no pixel
using EllipseSpan = std::pair<std::int64_t, std::int64_t>;

// The pixels of row v (0 <= v < height) of a width x height box whose centres lie inside or on
// the inscribed ellipse. Exact for sides below 2^32. The spans of rows nearer the middle
// contain those of rows farther from it.
EllipseSpan EllipseRowSpan(std::int64_t width, std::int64_t height, std::int64_t v);

}  // namespace sparkburn
