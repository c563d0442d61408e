/*
 * Builds, copies, compares and counts a grid of one-byte flags kept in a single row-by-row buffer.
 * The sized constructor and the copy constructor both take an unwritten buffer from unset() and
 * then fill it. Copy assignment goes through the copy constructor.
 */
#include "sparkmap.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace sparkburn {

TSparkMap::TSparkMap(std::int32_t width, std::int32_t height) : TSparkMap(unset(width, height)) {
    std::fill_n(m_points.get(), byteSize(m_width, m_height), 0);
}

std::int64_t TSparkMap::rowSparks(std::int64_t row) const {
    const std::uint8_t* points = rowPoints(row);
    std::int64_t sparks = 0;
    std::int64_t column = 0;
    // Every flag is 0 or 1, so the product's top byte is the sum of a word's eight flags.
    for (; column + 8 <= m_width; column += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, points + column, sizeof eight);
        sparks += static_cast<std::int64_t>((eight * 0x0101010101010101u) >> 56);
    }
    // A width of 20 takes two words above and leaves columns 16 to 19 here.
    for (; column < m_width; ++column) sparks += points[column];
    return sparks;
}

TSparkMap TSparkMap::unset(std::int32_t width, std::int32_t height) {
    assert(width >= 0 && height >= 0);
    TSparkMap map;
    map.m_points = std::make_unique_for_overwrite<std::uint8_t[]>(byteSize(width, height));
    map.m_width = width;
    map.m_height = height;
    return map;
}

TSparkMap::TSparkMap(const TSparkMap& other) : TSparkMap(unset(other.m_width, other.m_height)) {
    if (other.m_points)
        std::copy_n(other.m_points.get(), byteSize(m_width, m_height), m_points.get());
}

TSparkMap& TSparkMap::operator=(const TSparkMap& other) {
    // The copy is complete before the move releases the old buffer, so a failed allocation leaves
    // this map as it was.
    if (this != &other) *this = TSparkMap(other);
    return *this;
}

bool TSparkMap::operator==(const TSparkMap& other) const {
    if (m_width != other.m_width || m_height != other.m_height) return false;
    const std::uint64_t bytes = byteSize(m_width, m_height);
    // Empty maps may have a null buffer.
    return bytes == 0 || std::equal(m_points.get(), m_points.get() + bytes, other.m_points.get());
}

}  // namespace sparkburn
