#include "sparkmap.h"

#include <cassert>

namespace sparkburn {

TSparkMap::TSparkMap(std::int32_t width, std::int32_t height)
    : m_width(width), m_height(height), m_points(byteSize(width, height), 0) {
    assert(width >= 0 && height >= 0);
}

}  // namespace sparkburn
