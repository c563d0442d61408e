#pragma once
// The number format of every coordinate word: fixed point, or scientific when the value has
// more than `precision` integer digits. Never depends on the locale.

#include <cstddef>
#include <string>

namespace sparkburn {

// Longest text FormatFixed writes for precision <= 18 and decimals <= 18 (sign, digits, point,
// exponent), so callers can format into a stack buffer.
inline constexpr std::size_t kFormatFixedMax = 48;

// Writes the text into `out` (at least kFormatFixedMax bytes), returns its length; no NUL.
// precision 1..18, decimals 0..18.
std::size_t FormatFixed(char* out, long double value, int precision, int decimals);

std::string FormatFixed(long double value, int precision, int decimals);

}  // namespace sparkburn
