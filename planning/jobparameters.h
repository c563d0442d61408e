#pragma once
// The four job parameters, how their field texts are read, and the fixed geometry that ties
// picture pixels (600 per inch), millimetres and grid points together.

#include <cstdint>
#include <optional>
#include <string_view>

#include "runports.h"

namespace sparkburn {

struct TJobParameters {
    std::int32_t Resolution = 10;  // grid points per millimetre, >= 1
    std::int32_t Burn = 300;       // Z feed per spark, millionths of a millimetre
    std::int32_t Spot = 600;       // spot diameter, micrometres, >= 1
    std::int32_t Density = 3;      // thinning spacing, grid steps
};

// The field-text integer grammar: leading blanks, one optional sign, decimal digits that fit
// 32 bits or a hex prefix ($, x, X, 0x, 0X) with at most 8 significant hex digits, nothing after.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// Reads Resolution, Burn, Spot, Density in that order, applying defaults and lower bounds, and
// writes each value back into its field before the next one is read.
TJobParameters ReadParameters(ParameterFields& fields);

// Nearest integer, exact halves to the even neighbour.
std::int64_t RoundHalfEven(long double value);

std::int64_t PixelOf(std::int64_t index, std::int32_t resolution);
std::int64_t GridWidth(int pictureWidth, std::int32_t resolution);
std::int64_t GridHeight(int pictureHeight, std::int32_t resolution);
std::int64_t SpotRadiusPx(std::int32_t spot);
std::int64_t DiagonalSpacing(std::int32_t density);

}  // namespace sparkburn
