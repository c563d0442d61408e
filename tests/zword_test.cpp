// ZWord against formatting every level anew: one word object follows a chain of levels, as the
// plunge or the lift of a band does, and each text and value must be FormatFixed's (in the
// word's precision: the window's, or the controllers' full form) and WordValue's of that level,
// whichever path (copied, stepped, formatted) the word took.

#include "zword.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "formatfixed.h"
#include "machinetime.h"
#include "programdialect.h"

namespace sparkburn {
namespace {

struct LevelChain {
    const char* name;
    long double start;  // mm
    long double step;   // mm added for each next level
    int count;
};

// Levels as a run makes them (a small step per spark, both signs of burn) and across the places
// where a copied word would go wrong: zero and its sign, the whole millimetre, the edge of the
// fixed form near 99, and the scientific form.
const LevelChain kChains[] = {
    {"burn_300_from_10", 10.0L, -0.0003L, 4000},
    {"burn_1_from_10", 10.0L, -0.000001L, 3000},
    {"negative_burn_rises", 10.5L, 0.0007L, 2000},
    {"step_of_a_whole_thousandth", 10.0L, -0.001L, 500},
    {"across_zero_downwards", 0.0031L, -0.00023L, 60},
    {"across_zero_upwards", -0.0031L, 0.00023L, 60},
    {"tiny_levels_about_zero", -0.0000007L, 0.0000001L, 20},
    {"across_a_whole_millimetre", 1.0049L, -0.0002L, 60},
    {"up_to_the_fixed_form_limit", 98.995L, 0.0004L, 40},
    {"down_from_minus_99", -99.004L, 0.0004L, 40},
    {"across_ten", 10.003L, -0.00031L, 40},
    {"large_scientific", 123456.7L, -0.3L, 20},
    {"steps_larger_than_a_thousandth", 12.0L, -0.0137L, 200},
    {"jumps_back_and_forth", 5.0L, -3.0011L, 10},
};

// Half a step either side of a thousandth: where rounding turns, the text must still be
// FormatFixed's.
const long double kEdges[] = {
    10.0005L, 9.9995L, 0.0005L, -0.0005L, 0.0015L, 98.9995L, 99.0005L, -98.9995L, 1.0005L,
};

// The window's words and the controllers' full fixed form.
const int kPrecisions[] = {kWindowPrecision, kFullPrecision};

// The word's text and value against a fresh format of the level; "" when they agree.
std::string Mismatch(ZWord& word, int precision, long double level) {
    char text[kFormatFixedMax] = {};
    double value = -1;
    const std::size_t length = word.write(text, level, value);
    char plain[kFormatFixedMax] = {};
    const std::size_t plainLength = FormatFixed(plain, level, precision, 3);
    const std::string got(text, length);
    const std::string want(plain, plainLength);
    if (got != want) return "wrote " + got + ", formatted " + want;
    const double wantValue = WordValue(plain, plainLength);
    if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(wantValue))
        return "the value of " + want + " is off";
    return {};
}

TEST(ZWord, EveryLevelOfAChainAsFormattedAnew) {
    for (const int precision : kPrecisions) {
        for (const LevelChain& chain : kChains) {
            SCOPED_TRACE(std::string(chain.name) + " at precision " + std::to_string(precision));
            ZWord word(precision);
            long double level = chain.start;
            for (int i = 0; i < chain.count; ++i, level += chain.step) {
                ASSERT_EQ(Mismatch(word, precision, level), "")
                    << "level " << static_cast<double>(level) << " (#" << i << ")";
            }
        }
    }
}

// Emission keeps the plunge level as a double, lowered in extended precision, and writes the
// lift half a millimetre above it: the chains of both words, as a band writes them.
TEST(ZWord, PlungeAndLiftOfABandAsFormattedAnew) {
    const long double steps[] = {0.0003L, 0.000001L, -0.002L, 0.0000005L};
    for (const int precision : kPrecisions) {
        for (const long double step : steps) {
            SCOPED_TRACE(std::to_string(static_cast<double>(step)) + " at precision " +
                         std::to_string(precision));
            ZWord plunge(precision);
            ZWord lift(precision);
            double level = 10;
            for (int i = 0; i < 5000; ++i) {
                level = static_cast<double>(static_cast<long double>(level) - step);
                ASSERT_EQ(Mismatch(plunge, precision, level), "") << "plunge #" << i;
                ASSERT_EQ(Mismatch(lift, precision, static_cast<long double>(level) + 0.5L), "")
                    << "lift #" << i;
            }
        }
    }
}

// A word that holds the step below or the step above `edge` before it meets the edge, nudged.
void ExpectMeetsTheEdge(int precision, long double edge, long double nudge) {
    for (const long double before : {edge - 0.0007L, edge + 0.0007L}) {
        ZWord word(precision);
        ASSERT_EQ(Mismatch(word, precision, before), "");
        EXPECT_EQ(Mismatch(word, precision, edge + nudge), "")
            << "nudged by " << static_cast<double>(nudge);
    }
}

TEST(ZWord, LevelsAtTheEdgeOfAStep) {
    const long double nudges[] = {0, 1e-13L, -1e-13L, 1e-11L, -1e-11L};
    for (const int precision : kPrecisions) {
        for (const long double edge : kEdges) {
            SCOPED_TRACE(std::to_string(static_cast<double>(edge)) + " at precision " +
                         std::to_string(precision));
            for (const long double nudge : nudges) ExpectMeetsTheEdge(precision, edge, nudge);
        }
    }
}

}  // namespace
}  // namespace sparkburn
