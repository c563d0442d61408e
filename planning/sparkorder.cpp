/*
 * Sorts sparks into serpentine lanes counted down from the highest y.
 */
#include "sparkorder.h"

#include <algorithm>
#include <tuple>

namespace sparkburn {

// At least 1, because a spot below 10 would otherwise give 0 and OrderSparks divides by the lane.
std::int64_t OrderLane(std::int32_t spot) { return std::max<std::int64_t>(spot / 10, 1); }

void OrderSparks(std::vector<WrittenSpark>& sparks, std::int64_t lane) {
    if (sparks.empty()) return;
    std::int64_t top = sparks.front().y;
    for (const WrittenSpark& spark : sparks) top = std::max<std::int64_t>(top, spark.y);
    const auto key = [&](const WrittenSpark& spark) {
        // With top 100 and lane 10, y 91 is in row 0 and y 90 in row 1.
        const std::int64_t row = (top - spark.y) / lane;
        const std::int64_t along = row % 2 == 0 ? spark.x : -std::int64_t{spark.x};
        return std::make_tuple(row, along, -std::int64_t{spark.y});
    };
    std::sort(sparks.begin(), sparks.end(),
              [&](const WrittenSpark& a, const WrittenSpark& b) { return key(a) < key(b); });
}

}  // namespace sparkburn
