#pragma once
// The two ways FormatFixed reaches its digits, open to tests and benchmarks only.

#include <cstddef>

namespace sparkburn::detail {

// Slow, obviously right form: 18 digits from std::to_chars, then the kept-digit rules on text.
// Also the fallback of the fast form. Same contract as FormatFixed.
std::size_t FormatFixedReference(char* out, long double value, int precision, int decimals);

// Exact integer form for the magnitudes coordinates take. Returns 0 (and leaves `out` in an
// unspecified state) when the value lies outside what it handles; FormatFixed then falls back.
std::size_t FormatFixedFast(char* out, long double value, int precision, int decimals);

}  // namespace sparkburn::detail
