/*
 * Runs tables of cases through the parsing of typed integers, the reading of the four job
 * parameters, the half-even rounding and the conversions between pixels and grid. ReadParameters
 * works on a fake set of fields, so the tests see both the values it returns and the texts it
 * writes back. The rounding and geometry rows include values at or next to an exact half, where
 * the precision of the arithmetic decides the result.
 */
#include "jobparameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "fakeports.h"

namespace sparkburn {
namespace {

// Named because 2147483648 does not fit an int before the minus is applied.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();

struct ParseCase {
    const char* name;
    std::string_view text;
    std::optional<std::int32_t> expected;
};

// Leading blanks, one sign and one hex prefix are accepted in that order, and digits must then run
// to the end of the text. Decimals must fit 32 signed bits, while hex gives a 32-bit pattern of up
// to eight significant digits: "$FFFFFFFF" is -1, its negation 1, and "-$80000000" stays the
// minimum because that value has no positive counterpart.
const ParseCase kParseCases[] = {
    {"BlankThenDigit", " 7", 7},
    {"ManyBlanks", "    -12", -12},
    {"Plus", "+7", 7},
    {"TrailingBlank", "7 ", std::nullopt},
    {"TrailingLetters", "12abc", std::nullopt},
    {"DollarHex", "$10", 16},
    {"DollarHexLowerDigits", "$ff", 255},
    {"ZeroXHex", "0x1F", 31},
    {"ZeroUpperXHex", "0X1f", 31},
    {"BareXHex", "x10", 16},
    {"BareUpperXHex", "X7FFFFFFF", 2147483647},
    {"AllOnesPattern", "$FFFFFFFF", -1},
    {"TooLargeDecimal", "2147483648", std::nullopt},
    {"SmallestDecimal", "-2147483648", kMin32},
    {"BelowSmallestDecimal", "-2147483649", std::nullopt},
    {"LeadingZerosDecimal", "000000000000000000012", 12},
    {"Zero", "0", 0},
    {"MinusZero", "-0", 0},
    {"Empty", "", std::nullopt},
    {"OnlyBlanks", "   ", std::nullopt},
    {"OnlyMinus", "-", std::nullopt},
    {"OnlyPlus", "+", std::nullopt},
    {"OnlyDollar", "$", std::nullopt},
    {"OnlyZeroX", "0x", std::nullopt},
    {"NegatedHex", "-$10", -16},
    {"LeadingZeroHexDigitsDoNotCount", "$000000010", 16},
    {"NineSignificantHexDigits", "$100000000", std::nullopt},
    {"NegatedSmallestPattern", "-$80000000", kMin32},
    {"NegatedAllOnes", "-$FFFFFFFF", 1},
    {"TwoSigns", "+-1", std::nullopt},
    {"TabBeforeDigit", "\t7", std::nullopt},
    {"BlankInside", "1 2", std::nullopt},
    {"SignAfterPrefix", "$-1", std::nullopt},
    {"BlankAfterSign", "- 1", std::nullopt},
    {"HexLetterInDecimal", "1A", std::nullopt},
    {"Letters", "abc", std::nullopt},
    {"NotAHexDigit", "$1G", std::nullopt},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type; otherwise failures print the raw bytes of the case.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseIntegerTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseIntegerTest, Parses) { EXPECT_EQ(ParseInteger(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Grammar, ParseIntegerTest, testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    const char* texts[4];  // Resolution, Burn, Spot, Density as typed
    TJobParameters expected;
};

// A default replaces a text that does not parse, and a bound corrects one that does: Resolution "7
// " gives 10, not 7, while "0" gives 1. Only Resolution and Spot are raised to 1; Burn and Density
// keep zero and negative values.
const ReadCase kReadCases[] = {
    {"Designed", {"7", "300", "600", "3"}, {7, 300, 600, 3}},
    {"UnparsedGetDefaults", {"abc", "", "x", "3 "}, {10, 300, 600, 3}},
    {"ResolutionZeroBecomesOne", {"0", "1", "1", "1"}, {1, 1, 1, 1}},
    {"ResolutionNegativeBecomesOne", {"-4", "1", "1", "1"}, {1, 1, 1, 1}},
    {"ResolutionTrailingBlankIsDefault", {"7 ", "1", "1", "1"}, {10, 1, 1, 1}},
    {"ResolutionHexTen", {"$A", "1", "1", "1"}, {10, 1, 1, 1}},
    {"SpotZeroBecomesOne", {"5", "1", "0", "1"}, {5, 1, 1, 1}},
    {"SpotUnparsedIsDefault", {"5", "1", "-", "1"}, {5, 1, 600, 1}},
    {"BurnAndDensityKeepSign", {"5", "-250", "400", "-2"}, {5, -250, 400, -2}},
    {"HexWrittenBackAsDecimal", {"0x14", "$FFFFFFFF", "$190", "x0"}, {20, -1, 400, 0}},
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadParametersTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadParametersTest, AppliesDefaultsAndBoundsAndRewritesFields) {
    const ReadCase& c = GetParam();
    fake::Fields fields(c.texts[0], c.texts[1], c.texts[2], c.texts[3]);
    const TJobParameters got = ReadParameters(fields);
    EXPECT_EQ(got.Resolution, c.expected.Resolution);
    EXPECT_EQ(got.Burn, c.expected.Burn);
    EXPECT_EQ(got.Spot, c.expected.Spot);
    EXPECT_EQ(got.Density, c.expected.Density);
    // The field shows the value in use, in decimal: "$FFFFFFFF" in Burn comes back as "-1".
    EXPECT_EQ(fields.texts[ParameterField::Resolution], std::to_string(c.expected.Resolution));
    EXPECT_EQ(fields.texts[ParameterField::Burn], std::to_string(c.expected.Burn));
    EXPECT_EQ(fields.texts[ParameterField::Spot], std::to_string(c.expected.Spot));
    EXPECT_EQ(fields.texts[ParameterField::Density], std::to_string(c.expected.Density));
}

INSTANTIATE_TEST_SUITE_P(Fields, ReadParametersTest, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadParameters, WritesEachFieldBackBeforeReadingTheNext) {
    fake::CallLog log;
    // The four texts take different paths: a default, a negative kept, a bound and a hex number.
    // The returned values are ignored, since only the order of calls counts here.
    fake::Fields fields("abc", "-7", "0", "$10", &log);
    ReadParameters(fields);
    const fake::CallLog expected = {
        "get Resolution", "set Resolution 10", "get Burn",    "set Burn -7",
        "get Spot",       "set Spot 1",        "get Density", "set Density 16",
    };
    EXPECT_EQ(log, expected);
}

// The last rows need a long double with a 64-bit mantissa. There 2.5 + 2^-62 is the next value
// above 2.5 and must give 3; narrowed to double it would become 2.5 and give 2.
TEST(RoundHalfEven, SendsExactHalvesToTheEvenNeighbour) {
    struct {
        long double value;
        std::int64_t expected;
    } const cases[] = {
        {2.5L, 2},
        {3.5L, 4},
        {-2.5L, -2},
        {-3.5L, -4},
        {0.5L, 0},
        {-0.5L, 0},
        {1.5L, 2},
        {2.4999L, 2},
        {2.5001L, 3},
        {-2.5001L, -3},
        {0.0L, 0},
        {7.087L, 7},
        {-0.5L - 0x1p-64L, -1},  // the nearest extended values beside the halves
        {2.5L + 0x1p-62L, 3},
        {2.5L - 0x1p-62L, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

struct GeometryCase {
    const char* name;
    // PixelOf fits this signature as it is; the wrappers below adapt the others, and those for
    // spot and density ignore the resolution, which their rows set to 0.
    std::int64_t (*function)(std::int64_t, std::int32_t);
    std::int64_t argument;
    std::int32_t resolution;
    std::int64_t expected;
};

std::int64_t GridWidthOf(std::int64_t pixels, std::int32_t resolution) {
    return GridWidth(static_cast<int>(pixels), resolution);
}
std::int64_t GridHeightOf(std::int64_t pixels, std::int32_t resolution) {
    return GridHeight(static_cast<int>(pixels), resolution);
}
std::int64_t SpotOf(std::int64_t spot, std::int32_t) {
    return SpotRadiusPx(static_cast<std::int32_t>(spot));
}
std::int64_t DiagonalOf(std::int64_t density, std::int32_t) {
    return DiagonalSpacing(static_cast<std::int32_t>(density));
}

// PixelOf rounds index / resolution * 600 / 25.4. Index 1 at 7 gives 3.37, so 3; 127 at 16 gives
// 187.5, which goes up to the even 188, and 381 at 16 gives 562.5, which goes down to 562. The
// grid sizes go the other way: 1200 pixels at 7 make 355.6, so 356.
const GeometryCase kGeometryCases[] = {
    {"PixelOfOneAtSeven", PixelOf, 1, 7, 3},
    {"PixelOfOneAtTen", PixelOf, 1, 10, 2},
    {"PixelOfZero", PixelOf, 0, 10, 0},
    {"PixelOfExactHalfRoundsUpToEven", PixelOf, 127, 16, 188},
    {"PixelOfExactHalfRoundsDownToEven", PixelOf, 381, 16, 562},
    {"PixelOfJustAboveHalfInExtended", PixelOf, 127, 1200, 3},
    {"GridWidth1200AtSeven", GridWidthOf, 1200, 7, 356},
    {"GridHeight1200AtSeven", GridHeightOf, 1200, 7, 356},
    {"GridWidthNoPicture", GridWidthOf, 0, 10, 0},
    {"GridHeightNoPicture", GridHeightOf, 0, 10, 0},
    {"GridBoardWidthAtTwenty", GridWidthOf, 2362, 20, 2000},
    {"GridBoardHeightAtTwenty", GridHeightOf, 3780, 20, 3200},
    {"Spot600", SpotOf, 600, 0, 7},
    {"Spot400", SpotOf, 400, 0, 5},
    {"Spot1", SpotOf, 1, 0, 0},
    {"Density3", DiagonalOf, 3, 0, 2},
    {"Density1", DiagonalOf, 1, 0, 1},
    {"Density0", DiagonalOf, 0, 0, 0},
    {"DensityNegative", DiagonalOf, -3, 0, -2},
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class GeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, Rounds) {
    const GeometryCase& c = GetParam();
    EXPECT_EQ(c.function(c.argument, c.resolution), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Units, GeometryTest, testing::ValuesIn(kGeometryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Geometry, DoublePrecisionWouldLandOnTheHalfAndRoundDown) {
    // The reason the geometry is extended: the same left-to-right formula in double gives an
    // exact 2.5 at index 127 and resolution 1200, which rounds to 2 instead of 3.
    volatile double index = 127, resolution = 1200;
    // The volatile operands keep the compiler from working this out beforehand. The order of
    // operations matters as well, since each step rounds and another order could miss the exact
    // half.
    const double inDouble = index / resolution * 600 / 25.4;
    EXPECT_EQ(inDouble, 2.5);
    EXPECT_EQ(std::nearbyint(inDouble), 2.0);
    EXPECT_EQ(PixelOf(127, 1200), 3);
}

}  // namespace
}  // namespace sparkburn
