#include "formatfixed.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace sparkburn {
namespace {

struct GoldenCase {
    const char* name;
    long double value;
    int precision;
    int decimals;
    const char* text;
};

// The Z level the emitter stores after sparks at Burn 300: extended difference, stored as double.
double zAfter(int sparks) {
    double z = 10.0;
    for (int i = 0; i < sparks; ++i) z = static_cast<double>(z - 300 / 1000000.0L);
    return z;
}

const GoldenCase kGolden[] = {
    {"whole", 3.0L, 5, 2, "3.00"},
    {"half", 0.5L, 5, 2, "0.50"},
    {"fourIntegerDigits", 1234.567L, 5, 2, "1234.60"},
    {"threeDecimals", 123.4567L, 5, 3, "123.460"},
    {"carryLengthens", 9999.996L, 5, 2, "10000.00"},
    {"carryFromTie", 9999.995L, 5, 2, "10000.00"},
    {"carryBelowThousand", 999.995L, 5, 2, "1000.00"},
    {"scientific", 123456.7L, 5, 2, "1.2346E05"},
    {"scientificWideExponent", 123456.7L, 5, 3, "1.2346E005"},
    {"scientificNegative", -123456.7L, 5, 2, "-1.2346E05"},
    {"scientificGridFormat", 12345.6L, 4, 1, "1.235E4"},
    {"scientificOnlyFirstDigit", 100000.0L, 5, 2, "1E05"},
    {"carryIntoScientific", 99999.5L, 5, 2, "1E05"},
    {"precisionDropsFraction", 99999.4L, 5, 2, "99999.00"},
    {"tieRoundsUp", 0.125L, 5, 2, "0.13"},
    {"smallTieRoundsUp", 0.0625L, 5, 3, "0.063"},
    {"decimalTie", 12.345L, 5, 2, "12.35"},
    {"nearestBelowTie", 2.675L, 5, 2, "2.68"},
    // Just below 0.125: its 18-digit form already reads 0.125, so it still rounds up.
    {"eighteenDigitsFirst", std::nextafter(0.125L, 0.0L), 5, 2, "0.13"},
    {"negativeToZero", -0.0003L, 5, 3, "0.000"},
    {"negativeRoundsAway", -0.0005L, 5, 3, "-0.001"},
    {"noKeptDigitRoundsUp", 0.005L, 5, 2, "0.01"},
    {"noKeptDigitNegative", -0.005L, 5, 2, "-0.01"},
    {"noKeptDigitRoundsDown", 0.0049L, 5, 2, "0.00"},
    {"farBelowLastDecimal", 0.0000049L, 5, 2, "0.00"},
    {"negativeZero", -0.0L, 5, 2, "0.00"},
    {"zero", 0.0L, 5, 3, "0.000"},
    {"underflowedToZero", std::ldexp(1.0L, -20000), 5, 2, "0.00"},  // like 1e-5000L
    {"smallestNormal", LDBL_MIN, 18, 18, "0.000000000000000000"},
    {"subnormal", -LDBL_TRUE_MIN, 5, 2, "0.00"},
    {"largest", LDBL_MAX, 5, 2, "1.1897E4932"},
    {"largestAllDigits", -LDBL_MAX, 18, 18, "-1.18973149535723177E000000000000004932"},
    {"widestFixed", 123456789012345678.0L, 18, 18, "123456789012345678.000000000000000000"},
    {"eighteenDecimals", 1e-18L, 5, 18, "0.000000000000000001"},
    {"tenthAllDigits", 0.1L, 18, 18, "0.100000000000000000"},
    // 19-digit integers whose 19th digit is an exact tie: the 18-digit form goes to even.
    {"eighteenDigitTieToEvenDown", 1000000000000000005.0L, 18, 0, "1E18"},
    {"eighteenDigitTieToEvenUp", 1000000000000000015.0L, 18, 0, "1.00000000000000002E18"},
    {"noDecimals", 2.5L, 4, 0, "3."},
    {"firstPlunge", zAfter(1), 5, 3, "10.000"},
    {"firstLift", zAfter(1) + 0.5L, 5, 3, "10.500"},
    {"secondPlunge", zAfter(2), 5, 3, "9.999"},
    {"secondLift", zAfter(2) + 0.5L, 5, 3, "10.499"},
    {"xWord", 3 / 10.0L, 5, 2, "0.30"},
    {"yWord", 5 / 10.0L - 0 / 10.0L, 5, 2, "0.50"},
    {"bottomRow", 5 / 10.0L - 4 / 10.0L, 5, 2, "0.10"},
    {"gridStart", 0 / 5.0L + 30, 4, 1, "30.0"},
    {"gridStep", 1 / 5.0L + 30, 4, 1, "30.2"},
};

TEST(FormatFixed, GoldenTable) {
    for (const GoldenCase& c : kGolden) {
        EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals), c.text) << c.name;
    }
}

TEST(FormatFixed, NonFiniteValueThrows) {
    const long double bad[] = {std::numeric_limits<long double>::infinity(),
                               -std::numeric_limits<long double>::infinity(),
                               std::numeric_limits<long double>::quiet_NaN()};
    for (long double v : bad) {
        EXPECT_THROW(FormatFixed(v, 5, 2), std::domain_error) << static_cast<double>(v);
    }
}

}  // namespace
}  // namespace sparkburn
