/*
 * Checks the text FormatFixed writes for 80-bit long double values in three ways: against a
 * hand-written table, against the slow FormatFixedReference on large pseudo-random sets, and under
 * a comma-decimal locale. MatchesReference is the shared comparison: it formats one value both
 * ways, looks for writes past the buffer limit and can demand that the fast path did the work.
 * ProgramValues, RandomBits and RandomTie supply its inputs from fixed seeds, so a failure comes
 * back on the next run. The table guards against an error that the formatter and its reference
 * might share.
 */
#include "formatfixed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formatfixed_detail.h"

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
double ZAfter(int sparks) {
    // Each step is rounded to double before the next, so the errors build up as they do for a
    // stored level; 10 - sparks * 0.0003 in one go could give other bits. ZAfter(2) is about
    // 9.9994, which prints as 9.999 with three decimals.
    double z = 10.0;
    for (int i = 0; i < sparks; ++i) z = static_cast<double>(z - 300 / 1000000.0L);
    return z;
}

// The value is rounded to `precision` significant digits or to `decimals` places, whichever cuts
// first, then padded with zeros: 1234.567 at (5, 2) keeps 1234.6 and prints 1234.60. When the
// rounded integer part needs more than `precision` digits the text turns scientific, and
// `decimals` becomes the least number of exponent digits: 123456.7 gives E05 at 2 and E005 at 3.
// Rounding starts from an 18-digit form, where 123.455 has 15 decimals: 4e-16 less still reads as
// the tie, 6e-16 less does not. A result of all zeros loses its minus sign.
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
    // Within 0.5 x 10^-13 of a tie: the 18-digit form reads ...45000 and rounds up.
    {"eighteenDigitsThenUp", 123.455L - 4e-16L, 5, 2, "123.46"},
    {"eighteenDigitsThenDown", 123.455L - 6e-16L, 5, 2, "123.45"},
    {"eighteenDigitsSixKept", 1234.565L - 4.8e-15L, 6, 2, "1234.57"},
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
    {"eighteenDigitTieToEvenFixedDown", 100000000000000000.5L, 18, 1, "100000000000000000.0"},
    {"eighteenDigitTieToEvenFixedUp", 100000000000000001.5L, 18, 1, "100000000000000002.0"},
    {"eighteenIntegerDigits", 123456789012345678.0L, 18, 0, "123456789012345678."},
    {"noDecimals", 2.5L, 4, 0, "3."},
    {"firstPlunge", ZAfter(1), 5, 3, "10.000"},
    {"firstLift", ZAfter(1) + 0.5L, 5, 3, "10.500"},
    {"secondPlunge", ZAfter(2), 5, 3, "9.999"},
    {"secondLift", ZAfter(2) + 0.5L, 5, 3, "10.499"},
    {"xWord", 3 / 10.0L, 5, 2, "0.30"},
    {"yWord", 5 / 10.0L - 0 / 10.0L, 5, 2, "0.50"},
    {"bottomRow", 5 / 10.0L - 4 / 10.0L, 5, 2, "0.10"},
    {"gridStart", 0 / 5.0L + 30, 4, 1, "30.0"},
    {"gridStep", 1 / 5.0L + 30, 4, 1, "30.2"},
};

struct Format {
    int precision;
    int decimals;
};
// The window's words, the test pattern's, and the full form of the controllers' programs.
constexpr Format kProgramFormats[] = {{5, 2}, {5, 3}, {4, 1}, {18, 2}, {18, 3}};

// Hexadecimal floating point shows the exact bits, so two neighbouring values that look alike in
// decimal stay distinct in a failure message.
std::string HexOf(long double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%La", v);
    return text;
}

// FormatFixed against the slow reference; `mustBeFast` also demands the fast path took it.
::testing::AssertionResult MatchesReference(long double v, Format f, bool mustBeFast) {
    constexpr char kCanary = '#';  // must survive past kFormatFixedMax
    // The eight bytes beyond the limit are there only to be watched: they lie inside the array, so
    // an overrun shows up as a changed canary.
    std::array<char, kFormatFixedMax + 8> fast;
    fast.fill(kCanary);
    char slow[kFormatFixedMax];
    // The returned length alone bounds the text, so no terminating zero is relied on. The string
    // is a copy, which lets the buffer be used again below.
    const std::string got(fast.data(), FormatFixed(fast.data(), v, f.precision, f.decimals));
    const std::string want(slow, detail::FormatFixedReference(slow, v, f.precision, f.decimals));
    if (got != want) {
        return ::testing::AssertionFailure() << HexOf(v) << " (" << f.precision << ", "
                                             << f.decimals << "): " << got << " != " << want;
    }
    if (got.size() > kFormatFixedMax || std::any_of(fast.begin() + kFormatFixedMax, fast.end(),
                                                    [](char c) { return c != kCanary; })) {
        return ::testing::AssertionFailure() << HexOf(v) << " wrote past kFormatFixedMax";
    }
    // FormatFixedFast returns 0 when it declines a value. FormatFixed gives the same text either
    // way, so only this direct call reveals a fall back to the reference.
    if (mustBeFast && detail::FormatFixedFast(fast.data(), v, f.precision, f.decimals) == 0) {
        return ::testing::AssertionFailure()
               << HexOf(v) << " (" << f.precision << ", " << f.decimals << ") left the fast path";
    }
    return ::testing::AssertionSuccess();
}

TEST(FormatFixed, GoldenTable) {
    // Each row runs through the overload that returns a string and then through the buffer
    // overload. The fast path is not demanded, because the table includes scientific results.
    for (const GoldenCase& c : kGolden) {
        EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals), c.text) << c.name;
        EXPECT_TRUE(MatchesReference(c.value, {c.precision, c.decimals}, false)) << c.name;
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

// Coordinates the program forms: k / Res, GridHeight / Res - j / Res (0..10000 mm), grid-test
// c / 5 + 30, and Z levels stepped by Burn / 10^6 (stored as double, and plus 0.5 in extended).
std::vector<long double> ProgramValues(std::mt19937_64& rng) {
    std::vector<long double> values;
    std::uniform_int_distribution<int> resolution(1, 2000);
    for (int i = 0; i < 200000; ++i) {
        const int res = resolution(rng);
        // The largest index is 10000 * 2000 = 20,000,000, well within int.
        std::uniform_int_distribution<int> index(0, 10000 * res);
        const int gridHeight = index(rng);
        // Drawing j no higher than gridHeight keeps the difference below from going negative.
        const int j = std::uniform_int_distribution<int>(0, gridHeight)(rng);
        values.push_back(static_cast<long double>(index(rng)) / res);
        // Both quotients are rounded before the subtraction, and that error is part of what is
        // tested; (gridHeight - j) / res would lose it.
        values.push_back(static_cast<long double>(gridHeight) / res -
                         static_cast<long double>(j) / res);
    }
    for (int c = 0; c < 1000; ++c) values.push_back(c / 5.0L + 30);
    std::uniform_int_distribution<int> burn(-100000, 100000);
    for (int run = 0; run < 300; ++run) {
        // A negative burn makes z rise instead of fall. At the extremes z moves 0.1 per spark, so
        // 1000 sparks take it from 10 to about -90 or 110.
        const int b = burn(rng);
        double z = 10.0;
        for (int spark = 0; spark < 1000; ++spark) {
            z = static_cast<double>(z - b / 1000000.0L);
            values.push_back(z);
            values.push_back(z + 0.5L);
        }
    }
    return values;
}

// A random significand with the given biased exponent (0: subnormal) and a random sign.
long double RandomBits(std::mt19937_64& rng, std::uint16_t exponent) {
    const std::uint64_t bits = rng();
    // The x87 format stores the leading significand bit explicitly: it must be set for a normal
    // number and clear for a subnormal one, hence the shift when the exponent is 0.
    const std::uint64_t significand = exponent == 0 ? bits >> 1 : bits | (1ULL << 63);
    const auto signAndExponent = static_cast<std::uint16_t>(exponent | (rng() & 0x8000));
    long double v = 0;
    // The layout is little-endian: eight bytes of significand, then two holding the sign and
    // exponent. An exponent of 0x7FFF would make an infinity or NaN, so callers stop at 0x7FFE.
    std::memcpy(&v, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + sizeof significand, &signAndExponent,
                sizeof signAndExponent);
    return v;
}

// Exact binary fractions, which hold the decimal ties, and their next neighbours either side.
long double RandomTie(std::mt19937_64& rng) {
    // Below 2^31 the whole number is exact, and dividing by a power of two up to 2^39 keeps it so.
    // For example 1 / 2^3 = 0.125 is a true tie at two decimals.
    const auto whole = static_cast<long double>(rng() % 2000000000ULL);
    const long double tie =
        std::ldexp(whole, -static_cast<int>(rng() % 40)) * (rng() % 2 != 0 ? 1 : -1);
    switch (rng() % 3) {
        case 0:
            return std::nextafter(tie, -LDBL_MAX);
        case 1:
            return std::nextafter(tie, LDBL_MAX);
        default:
            return tie;
    }
}

TEST(FormatFixed, ProgramValuesTakeTheFastPathAndMatchTheReference) {
    std::mt19937_64 rng(20261222);
    const std::vector<long double> values = ProgramValues(rng);
    for (long double v : values) {
        // The 9999 limit comes from the (4, 1) format: 9999.6 rounds to 10000, which needs five
        // digits and so turns scientific, while anything below 9999 rounds to 9999 at most.
        for (Format f : kProgramFormats) {
            // Above 10^4 mm some formats turn scientific, which the reference writes.
            ASSERT_TRUE(MatchesReference(v, f, std::fabs(v) < 9999.0L));
        }
    }
}

TEST(FormatFixed, ArbitraryValuesMatchTheReference) {
    std::mt19937_64 rng(4932);
    std::uniform_int_distribution<int> precision(1, 18);
    std::uniform_int_distribution<int> decimals(0, 18);
    // Mostly 2^-100 .. 2^100, where the fast path works; some over the whole range.
    std::uniform_int_distribution<int> nearExponent(16383 - 100, 16383 + 100);
    std::uniform_int_distribution<int> anyExponent(0, 0x7FFE);
    for (int i = 0; i < 300000; ++i) {
        // Of every ten values five have random bits near 1, four are ties or their neighbours, and
        // one may have any finite exponent, subnormals included.
        const int kind = i % 10;
        const long double v = kind < 5   ? RandomBits(rng, nearExponent(rng))
                              : kind < 9 ? RandomTie(rng)
                                         : RandomBits(rng, anyExponent(rng));
        for (Format f : kProgramFormats) ASSERT_TRUE(MatchesReference(v, f, false));
        ASSERT_TRUE(MatchesReference(v, {precision(rng), decimals(rng)}, false));
    }
}

// A comma-decimal locale, in C++ and (where installed) in C, leaves the text unchanged.
class CommaDecimal : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits, so a formatter that used this facet would also put separators into
    // 1234.60, not just change its decimal point.
    std::string do_grouping() const override { return "\3"; }
};

class LocaleGuard {
public:
    // setlocale with a null name only queries. Its result may be overwritten by a later call, so
    // it is kept as a string.
    LocaleGuard() : m_cpp(std::locale()), m_c(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() {
        // Setting a named C++ global locale also sets the C locale, so the saved C locale has to
        // be restored last.
        std::locale::global(m_cpp);
        std::setlocale(LC_ALL, m_c.c_str());
    }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    std::locale m_cpp;
    std::string m_c;
};

TEST(FormatFixed, CommaLocaleChangesNothing) {
    const LocaleGuard guard;
    // The locale owns and releases the facet (reference counted).
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // A stream takes the global locale when it is constructed, so this one must come after the
    // change. It proves that the comma is active before the table is trusted to show anything.
    std::ostringstream cppText;
    cppText << 0.5;
    EXPECT_EQ(cppText.str(), "0,5") << "the C++ locale did not take effect";
    const char* installed = nullptr;
    // The C locale is switched separately, because a locale built around a custom facet has no
    // name to pass on to setlocale. A name that is not installed returns null and the next one is
    // tried.
    for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            installed = name;
            break;
        }
    }
    if (installed != nullptr) {
        std::cout << "C locale " << installed << " active\n";
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.2f", 0.5);
        EXPECT_STREQ(printed, "0,50") << "the C locale did not take effect";
    } else {
        std::cout << "no comma C locale installed; only the C++ global locale is comma\n";
    }
    for (const GoldenCase& c : kGolden) {
        EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals), c.text) << c.name;
    }
}

}  // namespace
}  // namespace sparkburn
