#pragma once
// Little-endian fields for the bitmap files that tests build byte by byte.

#include <cstdint>
#include <vector>

namespace sparkburn {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

inline void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

}  // namespace sparkburn
