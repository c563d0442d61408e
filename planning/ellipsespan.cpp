#include "ellipsespan.h"

#include <algorithm>
#include <cmath>

namespace sparkburn {

// With u, v counted from the box's corner, pixel centre (u + 0.5, v + 0.5), ellipse centre
// (width / 2, height / 2) and semi-axes width / 2, height / 2, the test doubled out of its
// fractions is
//     (2u + 1 - width)^2 * height^2 + (2v + 1 - height)^2 * width^2 <= width^2 * height^2,
// which is dx^2 * height^2 <= width^2 * s with dx = |2u + 1 - width| and
// s = height^2 - (2v + 1 - height)^2 = (2 height - 2v - 1)(2v + 1). Sides below 2^32 keep both
// products below 2^128, so the comparison is exact in unsigned 128-bit arithmetic.
EllipseSpan EllipseRowSpan(std::int64_t width, std::int64_t height, std::int64_t v) {
    using Wide = unsigned __int128;
    const auto s = static_cast<Wide>(2 * height - 2 * v - 1) * static_cast<Wide>(2 * v + 1);
    const Wide right = static_cast<Wide>(width) * static_cast<Wide>(width) * s;
    const Wide heightSquared = static_cast<Wide>(height) * static_cast<Wide>(height);
    const auto fits = [&](std::int64_t dx) {
        return static_cast<Wide>(dx) * static_cast<Wide>(dx) * heightSquared <= right;
    };
    // the largest dx that fits: the estimate is within one or two of it, then made exact
    auto dx = static_cast<std::int64_t>(static_cast<long double>(width) *
                                        std::sqrt(static_cast<long double>(s)) /
                                        static_cast<long double>(height));
    dx = std::clamp<std::int64_t>(dx, 0, width);
    while (dx > 0 && !fits(dx)) --dx;
    while (dx < width && fits(dx + 1)) ++dx;
    // 2u + 1 - width in [-dx, dx]; u is whole, so round the bounds inwards
    const std::int64_t low = width - 1 - dx;   // 2u >= low
    const std::int64_t high = width - 1 + dx;  // 2u <= high
    const std::int64_t first = (low + 1) / 2;  // low >= -1 here
    const std::int64_t last = high / 2;
    if (first > last) return {0, 0};
    return {first, last + 1};
}

}  // namespace sparkburn
