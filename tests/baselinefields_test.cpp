// The baseline's own field reader (tests/reference/baselinefields.*) against the core's
// ParseInteger and ReadParameters: the same value, or the same refusal, for every text of up to
// five characters over the characters that matter to the grammar and for the texts at its
// limits; and the baseline's reader on its own against the grammar's examples, so that the two
// cannot agree on a wrong answer there.

#include "baselinefields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakeports.h"
#include "jobparameters.h"

namespace sparkburn {
namespace {

struct ValueCase {
    const char* name;
    const char* text;
    std::optional<std::int32_t> value;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

const ValueCase kValueCases[] = {
    {"BlankThenDigit", " 7", 7},
    {"Plus", "+7", 7},
    {"TrailingBlank", "7 ", std::nullopt},
    {"TrailingLetters", "12abc", std::nullopt},
    {"DollarHex", "$10", 16},
    {"ZeroXHex", "0x1F", 31},
    {"AllOnesPattern", "$FFFFFFFF", -1},
    {"JustTooLarge", "2147483648", std::nullopt},
    {"Largest", "2147483647", 2147483647},
    {"Smallest", "-2147483648", -2147483647 - 1},
    {"JustTooSmall", "-2147483649", std::nullopt},
    {"ManyLeadingZeros", "-00000000000000000000042", -42},
    {"HexLeadingZerosNotSignificant", "X000000000FF", 255},
    {"NineSignificantHexDigits", "0x100000000", std::nullopt},
    {"NegatedHex", "-x10", -16},
    {"NegatedSmallestPattern", "-$80000000", -2147483647 - 1},
    {"NegatedAllOnes", "-$FFFFFFFF", 1},
    {"Empty", "", std::nullopt},
    {"SignAlone", "-", std::nullopt},
    {"PrefixAlone", "0X", std::nullopt},
    {"TabNotABlank", "\t7", std::nullopt},
    {"BlankAfterSign", "+ 7", std::nullopt},
    {"TwoSigns", "--7", std::nullopt},
    {"HexDigitInDecimal", "1F", std::nullopt},
};

class BaselineFieldValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(BaselineFieldValueTest, ReadsTheGrammar) {
    EXPECT_EQ(BaselineFieldValue(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Grammar, BaselineFieldValueTest, testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every text of 0 to `longest` characters drawn from `alphabet`.
std::vector<std::string> EveryText(const std::string& alphabet, int longest) {
    std::vector<std::string> texts{""};
    for (std::size_t from = 0, length = 0; length < std::size_t(longest); ++length) {
        const std::size_t to = texts.size();
        for (std::size_t i = from; i < to; ++i)
            for (const char c : alphabet) texts.push_back(texts[i] + c);
        from = to;
    }
    return texts;
}

// The texts at the grammar's limits: the 32-bit ends in decimal and hexadecimal, eight and nine
// significant hexadecimal digits, each behind every blank, sign and prefix.
std::vector<std::string> LimitTexts() {
    std::vector<std::string> texts;
    const char* const kDecimals[] = {"2147483647",   "2147483648", "2147483649",
                                     "4294967295",   "4294967296", "9223372036854775808",
                                     "0002147483648"};
    const char* const kHexDigits[] = {"7FFFFFFF",  "80000000",  "FFFFFFFF",    "ffffffff",
                                      "100000000", "0FFFFFFFF", "00000000000", "123456789"};
    for (const char* lead : {"", " ", "   ", "-", "+", " -", " +"}) {
        for (const char* digits : kDecimals) texts.push_back(std::string(lead) + digits);
        for (const char* prefix : {"$", "x", "X", "0x", "0X"})
            for (const char* digits : kHexDigits)
                texts.push_back(std::string(lead) + prefix + digits);
    }
    return texts;
}

std::string Shown(std::optional<std::int32_t> value) {
    return value ? std::to_string(*value) : "no value";
}

TEST(BaselineFieldValue, AgreesWithParseIntegerOnShortAndLimitTexts) {
    std::vector<std::string> texts = EveryText(" +-$0x1X9aFg\t", 5);
    ASSERT_EQ(texts.size(), 402234u);  // 13^0 + ... + 13^5: the generator covers them all
    for (const std::string& text : LimitTexts()) texts.push_back(text);
    int disagreements = 0;
    for (const std::string& text : texts) {
        const std::optional<std::int32_t> plain = BaselineFieldValue(text);
        const std::optional<std::int32_t> core = ParseInteger(text);
        if (plain == core) continue;
        ADD_FAILURE() << "'" << text << "': baseline " << Shown(plain) << ", core " << Shown(core);
        if (++disagreements == 10) return;
    }
}

// Each text in each of the four fields, the others holding theirs.
TEST(BaselineReadFields, AgreesWithReadParametersInEveryField) {
    const std::vector<std::string> kTexts = {
        "",   "abc", "7 ", " 7",          "0",          "-4",        "1",          "$A",
        "-0", "+2",  "x0", "-2147483648", "2147483647", "$FFFFFFFF", "-$80000000", "0x7fffffff",
    };
    for (std::size_t field = 0; field < 4; ++field)
        for (const std::string& text : kTexts) {
            BaselineTexts texts{"12", "-300", "250", "4"};
            std::string* const slots[] = {&texts.resolution, &texts.burn, &texts.spot,
                                          &texts.density};
            *slots[field] = text;
            fake::Fields fields(texts.resolution, texts.burn, texts.spot, texts.density);
            const TJobParameters core = ReadParameters(fields);
            const BaselineParameters plain = BaselineReadFields(texts);
            SCOPED_TRACE("field " + std::to_string(field) + " '" + text + "'");
            EXPECT_EQ(plain.resolution, core.Resolution);
            EXPECT_EQ(plain.burn, core.Burn);
            EXPECT_EQ(plain.spot, core.Spot);
            EXPECT_EQ(plain.density, core.Density);
            EXPECT_EQ(texts.resolution, fields.texts[ParameterField::Resolution]);
            EXPECT_EQ(texts.burn, fields.texts[ParameterField::Burn]);
            EXPECT_EQ(texts.spot, fields.texts[ParameterField::Spot]);
            EXPECT_EQ(texts.density, fields.texts[ParameterField::Density]);
        }
}

}  // namespace
}  // namespace sparkburn
