#pragma once
// The two ways FormatFixed reaches its digits, open to tests and benchmarks only.

#include <cstddef>

namespace sparkburn::detail {

// Slow, obviously right form: 18 digits from std::to_chars, then the kept-digit rules on text.
// Also the fallback of the fast form. Same contract as FormatFixed.
std::size_t formatFixedReference(char* out, long double value, int precision, int decimals);

}  // namespace sparkburn::detail
