#pragma once
// The order a plan's sparks are burned in: short moves between them.

#include <cstdint>
#include <vector>

#include "sparkdisc.h"

namespace sparkburn {

// Serpentine lanes: the sparks in lanes `lane` hundredths of a millimetre high from the top,
// left to right in the first lane, right to left in the next, and so on; within a lane's
// column the higher spark first. The same sparks always come in the same order.
void OrderSparks(std::vector<WrittenSpark>& sparks, std::int64_t lane);

// The lane's height for a spot of `spot` micrometres: as high as the spot is wide, so that a
// lane holds about one row of discs.
std::int64_t OrderLane(std::int32_t spot);

}  // namespace sparkburn
