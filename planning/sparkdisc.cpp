/*
 * Turns a spark's written position into the spans of pixel rows and columns its disc covers, and a
 * word's number into hundredths. The constructor fixes the radius and half pixel in units; rows()
 * and columns() only read them, so they may be called in any order. Both work in 64-bit integers
 * through spanAround() while their operands are small enough, and otherwise repeat the same steps
 * in long double and clamp the result.
 */
#include "sparkdisc.h"

#include <cmath>
#include <cstdlib>

namespace sparkburn {

namespace {

// Below this every unit value, its square and the sums of two squares fit 63 bits.
constexpr std::int64_t kExact = std::int64_t{1} << 30;

// Division in C++ truncates towards zero, which is wrong for positions left of or above the
// picture: -7 / 2 gives -3, and this gives -4.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// floor(sqrt(v)) for 0 <= v < 2^62.
std::int64_t Isqrt(std::int64_t v) {
    // The floating root may round to a neighbour of the true one; the two loops then step it to
    // the exact floor.
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<long double>(v)));
    while (s > 0 && s * s > v) --s;
    while ((s + 1) * (s + 1) <= v) ++s;
    return s;
}

// Far outside any picture: a span that is clipped away or covers all.
constexpr long double kFar = 0x1p61L;
// Converting a long double outside the 64-bit range is undefined, so the limits are applied before
// the cast.
std::int64_t Clamped(long double value) {
    if (value > kFar) return static_cast<std::int64_t>(kFar);
    if (value < -kFar) return -static_cast<std::int64_t>(kFar);
    return static_cast<std::int64_t>(value);
}

}  // namespace

SparkDisc::SparkDisc(SparkFrame frame, std::int32_t spot)
    : m_frame(frame),
      m_radius(3 * std::int64_t{spot} * frame.scale),
      m_pixelHalf(127 * frame.scale) {}

// Pixel centres lie at odd multiples of m_pixelHalf, so the bounds are found in half pixels and
// then narrowed to odd q. With half 127, centre 254 and reach 300, q runs from 0 to 4, which gives
// pixels [0, 2): their centres 127 and 381 are in reach, -127 and 635 are not.
PixelSpan SparkDisc::spanAround(std::int64_t centre, std::int64_t reach) const {
    // q = 2p + 1 with |pixelHalf * q - centre| <= reach
    const std::int64_t qFirst = CeilDiv(centre - reach, m_pixelHalf);
    const std::int64_t qLast = FloorDiv(centre + reach, m_pixelHalf);
    return {CeilDiv(qFirst - 1, 2), FloorDiv(qLast - 1, 2) + 1};
}

PixelSpan SparkDisc::rows(WrittenSpark spark) const {
    // The limit on y is divided by 64 because unitY() multiplies it by 60, which keeps that
    // product below kExact too.
    const bool exact = m_radius < kExact &&
                       std::llabs(std::int64_t{spark.y}) * m_frame.scale < kExact / 64 &&
                       std::llabs(m_frame.top) < kExact;
    if (exact) return spanAround(unitY(spark), m_radius);
    // Far beyond real boards (a spot or a frame of kilometres): extended precision, which may
    // differ from the exact disc at its very edge.
    const long double y = static_cast<long double>(m_frame.top) -
                          60.0L * static_cast<long double>(m_frame.scale) * spark.y;
    const long double half = static_cast<long double>(m_pixelHalf);
    const long double r = static_cast<long double>(m_radius);
    const long double qFirst = std::ceil((y - r) / half), qLast = std::floor((y + r) / half);
    return {Clamped(std::ceil((qFirst - 1) / 2)), Clamped(std::floor((qLast - 1) / 2) + 1)};
}

PixelSpan SparkDisc::columns(WrittenSpark spark, std::int64_t row) const {
    // The row's limit is half of kExact because pixelCentre() doubles the row.
    const bool exact =
        m_radius < kExact && std::llabs(std::int64_t{spark.y}) * m_frame.scale < kExact / 64 &&
        std::llabs(std::int64_t{spark.x}) * m_frame.scale < kExact / 64 &&
        std::llabs(m_frame.top) < kExact && std::llabs(row) * m_pixelHalf < kExact / 2;
    if (exact) {
        const std::int64_t dy = pixelCentre(row) - unitY(spark);
        // Besides giving an empty span for a row the disc misses, this keeps the argument of Isqrt
        // from going negative.
        if (std::llabs(dy) > m_radius) return {};
        // Flooring the root loses no pixel: distances along x are whole units, so they are within
        // the root exactly when they are within its floor.
        return spanAround(unitX(spark), Isqrt(m_radius * m_radius - dy * dy));
    }
    const long double half = static_cast<long double>(m_pixelHalf);
    const long double y = static_cast<long double>(m_frame.top) -
                          60.0L * static_cast<long double>(m_frame.scale) * spark.y;
    const long double x = 60.0L * static_cast<long double>(m_frame.scale) * spark.x;
    const long double r = static_cast<long double>(m_radius);
    const long double dy = half * (2.0L * static_cast<long double>(row) + 1) - y;
    if (std::fabs(dy) > r) return {};
    const long double s = std::floor(std::sqrt(r * r - dy * dy));
    const long double qFirst = std::ceil((x - s) / half), qLast = std::floor((x + s) / half);
    return {Clamped(std::ceil((qFirst - 1) / 2)), Clamped(std::floor((qLast - 1) / 2) + 1)};
}

// Gathers all digits as one integer, then scales it by a power of ten, so no rounding occurs.
// "1.2346E05" gives digits 12346, 4 decimals and exponent 5, so shift is 3 and the result
// 12346000.
std::optional<std::int32_t> WordHundredths(std::string_view number) {
    std::size_t at = 0;
    const bool negative = !number.empty() && number[0] == '-';
    if (negative) ++at;
    std::int64_t digits = 0;
    int decimals = -1;  // digits after the point; -1 before it
    for (; at < number.size() && number[at] != 'E'; ++at) {
        if (number[at] == '.') {
            decimals = 0;
            continue;
        }
        // The size is tested before the next digit is added, so digits cannot overflow 64 bits
        // however long the text is.
        if (number[at] < '0' || number[at] > '9' || digits > (std::int64_t{1} << 40)) return {};
        digits = digits * 10 + (number[at] - '0');
        if (decimals >= 0) ++decimals;
    }
    int exponent = 0;
    if (at < number.size()) {
        for (++at; at < number.size(); ++at) {
            if (number[at] < '0' || number[at] > '9' || exponent > 100) return {};
            exponent = exponent * 10 + (number[at] - '0');
        }
    }
    // value = digits * 10^(exponent - max(decimals, 0)); in hundredths two places more
    int shift = exponent - (decimals < 0 ? 0 : decimals) + 2;
    for (; shift > 0; --shift) {
        digits *= 10;
        // Tested at each step, so a large exponent ends the loop before the product can overflow;
        // zero stays zero.
        if (digits > INT32_MAX) return {};
    }
    for (; shift < 0; ++shift) {
        // Trailing zeros may go: "12.340" gives 1234, while "12.345" gives none.
        if (digits % 10 != 0) return {};  // finer than a hundredth: never a (5, 2) word
        digits /= 10;
    }
    // Still needed when the loop above did not multiply. The sign is applied last, so the range is
    // symmetric and INT32_MIN is refused.
    if (digits > INT32_MAX) return {};
    return static_cast<std::int32_t>(negative ? -digits : digits);
}

}  // namespace sparkburn
