#pragma once
// Little-endian fields for the bitmap files that tests build byte by byte.

#include <cstdint>
#include <vector>

namespace sparkburn {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

inline void put32(Bytes& out, std::uint32_t v) {
    put16(out, v);
    put16(out, v >> 16);
}

}  // namespace sparkburn
