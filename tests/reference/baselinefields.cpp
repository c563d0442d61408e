/*
 * Turns the four field texts into 32-bit parameters. BaselineFieldValue strips blanks and a sign,
 * then lets the prefix choose between HexValue and DecimalValue, which both refuse an empty digit
 * string. BaselineReadFields passes each text through ReadOne, which puts in the fallback, applies
 * the lower bound and writes the number back into the caller's text.
 */
#include "baselinefields.h"

#include <string_view>

namespace sparkburn {
namespace {

constexpr long long kSmallest32 = -2147483648LL;
constexpr long long kLargest32 = 2147483647LL;

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {  // -1 for a character that is no hexadecimal digit
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The loop lets a magnitude of 2147483648 through because the sign is applied afterwards: with a
// minus it is the smallest 32-bit value, without one the final range check refuses it.
std::optional<std::int32_t> DecimalValue(std::string_view digits, bool negative) {
    if (digits.empty()) return std::nullopt;
    long long magnitude = 0;
    for (const char c : digits) {
        if (!IsDecimalDigit(c)) return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kLargest32 + 1) return std::nullopt;  // stops long before 64 bits run out
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value < kSmallest32 || value > kLargest32) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> HexValue(std::string_view digits, bool negative) {
    if (digits.empty()) return std::nullopt;
    long long pattern = 0;  // the digits' 32-bit pattern, 0 to 2^32 - 1
    int significant = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        // Leading zeros do not count towards the eight digits, so "$00000000FF" has two and reads
        // as 255.
        if (significant > 0 || digit != 0) ++significant;
        if (significant > 8) return std::nullopt;
        pattern = pattern * 16 + digit;
    }
    // FFFFFFFF is 4294967295 and becomes -1, so "-$FFFFFFFF" yields 1.
    long long value = pattern > kLargest32 ? pattern - 4294967296LL : pattern;  // as signed
    if (negative) value = -value;
    if (value > kLargest32) value -= 4294967296LL;  // -(-2^31) wraps to -2^31, as in 32 bits
    return static_cast<std::int32_t>(value);
}

std::int32_t ReadOne(std::string& text, std::int32_t fallback, bool atLeastOne) {
    std::int32_t value = BaselineFieldValue(text).value_or(fallback);
    // A parsed 0 or -5 becomes 1 here, not the fallback.
    if (atLeastOne && value < 1) value = 1;
    text = std::to_string(value);
    return value;
}

}  // namespace

std::optional<std::int32_t> BaselineFieldValue(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::string_view rest = std::string_view(text).substr(at);
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        // substr stops at the end of the text, so a lone "0" matches no prefix and is read as
        // decimal.
        if (rest.substr(0, prefix.size()) == prefix)
            return HexValue(rest.substr(prefix.size()), negative);
    }
    return DecimalValue(rest, negative);
}

BaselineParameters BaselineReadFields(BaselineTexts& texts) {
    BaselineParameters p;
    p.resolution = ReadOne(texts.resolution, 10, true);
    p.burn = ReadOne(texts.burn, 300, false);
    p.spot = ReadOne(texts.spot, 600, true);
    p.density = ReadOne(texts.density, 3, false);
    return p;
}

}  // namespace sparkburn
