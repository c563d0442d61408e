#pragma once
// The size of the board a picture makes: every picture is taken as 600 dpi, whatever its file
// records, so the operator is told when the file says otherwise.

#include <optional>
#include <string>

#include "bitmapresolution.h"

namespace sparkburn {

// "100.0 x 160.0 mm": width x height pixels at 600 dpi, one decimal.
std::string BoardSizeText(int width, int height);

// The warning for a file whose recorded resolution (either axis that records one) is more than
// 1 % off 600 dpi: what it records and the board that will be made. nullopt when there is none
// to give.
std::optional<std::string> ResolutionWarning(const BitmapResolution& recorded, int width,
                                             int height);

}  // namespace sparkburn
