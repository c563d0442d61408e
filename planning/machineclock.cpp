#include "machineclock.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace sparkburn {

void MachineClock::moveTo(double x, double y, double z) {
    const double dx = x - m_position.x;
    const double dy = y - m_position.y;
    const double dz = z - m_position.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);  // mm
    m_position = {x, y, z};
    if (distance == 0) {
        return;
    }
    if (m_feed <= 0) {
        ++m_estimate.movesWithoutFeed;
        return;
    }
    m_estimate.seconds += distance / m_feed * 60;
}

double WordValue(const char* text, std::size_t length) {
    // The fixed form with few digits: they make an integer below 2^53 and the power of ten is
    // exact, so the one division rounds correctly, as from_chars would.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const char* at = text;
    const char* const end = text + length;
    const bool negative = at != end && *at == '-';
    at += negative ? 1 : 0;
    std::uint64_t digits = 0;
    int count = 0;
    for (; at != end && *at >= '0' && *at <= '9'; ++at, ++count)
        digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
    int decimals = 0;
    if (at != end && *at == '.') {
        for (++at; at != end && *at >= '0' && *at <= '9'; ++at, ++decimals)
            digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    if (at == end && count + decimals > 0 && count + decimals <= 15 && decimals <= 8) {
        const double value = static_cast<double>(digits) / kPowers[decimals];
        return negative ? -value : value;
    }
    double value = 0;  // the scientific form, or more digits
    std::from_chars(text, end, value);
    return value;
}

}  // namespace sparkburn
