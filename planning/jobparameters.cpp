#include "jobparameters.h"

#include <cmath>
#include <limits>
#include <string>

namespace sparkburn {

namespace {

// 600 pixels per inch; 25.4L is the extended value nearest to 25.4 mm.
constexpr long double kPixelsPerInch = 600;
constexpr long double kMmPerInch = 25.4L;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the hex prefix ($, x, X, 0x, 0X) at the start of `text`, 0 when there is none.
std::size_t HexPrefixLength(std::string_view text) {
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) return 1;
    if (text.starts_with("0x") || text.starts_with("0X")) return 2;
    return 0;
}

// At most 8 significant hex digits make the 32-bit pattern; leading zeros do not count.
std::optional<std::uint32_t> ParseHexPattern(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint32_t pattern = 0;
    int significant = 0;
    for (char c : digits) {
        const int value = HexDigit(c);
        if (value < 0) return std::nullopt;
        if (pattern != 0 || value != 0) ++significant;
        if (significant > 8) return std::nullopt;
        pattern = pattern << 4 | static_cast<std::uint32_t>(value);
    }
    return pattern;
}

// Magnitude of a decimal text; fails as soon as it passes 2^31, the largest magnitude a signed
// 32-bit value can have (reached only by -2147483648).
std::optional<std::uint32_t> ParseDecimalMagnitude(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > kLimit) return std::nullopt;
    }
    return static_cast<std::uint32_t>(magnitude);
}

struct FieldRule {
    ParameterField field;
    std::int32_t TJobParameters::*member;
    std::int32_t fallback;
    bool atLeastOne;
};

constexpr TJobParameters kDefaults{};
constexpr FieldRule kFieldRules[] = {
    {ParameterField::Resolution, &TJobParameters::Resolution, kDefaults.Resolution, true},
    {ParameterField::Burn, &TJobParameters::Burn, kDefaults.Burn, false},
    {ParameterField::Spot, &TJobParameters::Spot, kDefaults.Spot, true},
    {ParameterField::Density, &TJobParameters::Density, kDefaults.Density, false},
};

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (const std::size_t prefix = HexPrefixLength(text); prefix != 0) {
        const auto pattern = ParseHexPattern(text.substr(prefix));
        if (!pattern) return std::nullopt;
        // Negating in unsigned arithmetic wraps $80000000 onto itself instead of overflowing.
        const std::uint32_t bits = negative ? 0u - *pattern : *pattern;
        return static_cast<std::int32_t>(bits);
    }
    const auto magnitude = ParseDecimalMagnitude(text);
    if (!magnitude) return std::nullopt;
    if (!negative && *magnitude > static_cast<std::uint32_t>(INT32_MAX)) return std::nullopt;
    return static_cast<std::int32_t>(negative ? 0u - *magnitude : *magnitude);
}

TJobParameters ReadParameters(ParameterFields& fields) {
    TJobParameters parameters;
    for (const FieldRule& rule : kFieldRules) {
        std::int32_t value = ParseInteger(fields.text(rule.field)).value_or(rule.fallback);
        if (rule.atLeastOne && value < 1) value = 1;
        parameters.*rule.member = value;
        fields.setText(rule.field, std::to_string(value));
    }
    return parameters;
}

std::int64_t RoundHalfEven(long double value) {
    // Saturates instead of overflowing; callers guard their ranges long before this matters.
    constexpr long double kLimit = 4611686018427387904.0L;  // 2^62
    if (std::isnan(value)) return 0;
    const long double magnitude = std::fabs(value);
    if (magnitude >= kLimit) return value < 0 ? -(std::int64_t{1} << 62) : std::int64_t{1} << 62;
    // Working on the magnitude keeps magnitude - floor exact (Sterbenz), and half-even rounding
    // is symmetric about zero.
    const long double below = std::floor(magnitude);
    const long double fraction = magnitude - below;
    auto result = static_cast<std::int64_t>(below);
    if (fraction > 0.5L || (fraction == 0.5L && result % 2 != 0)) ++result;
    return value < 0 ? -result : result;
}

std::int64_t PixelOf(std::int64_t index, std::int32_t resolution) {
    return RoundHalfEven(static_cast<long double>(index) / resolution * kPixelsPerInch /
                         kMmPerInch);
}

std::int64_t GridWidth(int pictureWidth, std::int32_t resolution) {
    return RoundHalfEven(static_cast<long double>(pictureWidth) / kPixelsPerInch * kMmPerInch *
                         resolution);
}

std::int64_t GridHeight(int pictureHeight, std::int32_t resolution) {
    return GridWidth(pictureHeight, resolution);
}

std::int64_t SpotRadiusPx(std::int32_t spot) {
    return RoundHalfEven(static_cast<long double>(spot) * 0.5L / 1000 / kMmPerInch *
                         kPixelsPerInch);
}

std::int64_t DiagonalSpacing(std::int32_t density) {
    return RoundHalfEven(static_cast<long double>(density) / std::sqrt(2.0L));
}

}  // namespace sparkburn
