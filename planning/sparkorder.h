#pragma once
// The order a plan's sparks are burned in: short moves between them.

#include <cstdint>
#include <vector>

#include "sparkdisc.h"

namespace sparkburn {

// Serpentine bands: the sparks in bands `band` hundredths of a millimetre high from the top,
// left to right in the first band, right to left in the next, and so on; within a band's
// column the higher spark first. The same sparks always come in the same order.
void OrderSparks(std::vector<WrittenSpark>& sparks, std::int64_t band);

// A band for a spot of `spot` micrometres: as high as the spot is wide, so that a band holds
// about one row of discs.
std::int64_t OrderBand(std::int32_t spot);

}  // namespace sparkburn
