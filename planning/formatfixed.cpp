#include "formatfixed.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "formatfixed_detail.h"

namespace sparkburn {

namespace {

constexpr int kSignificant = 18;  // digits of the correctly rounded decimal form

// The magnitude as 0.d1..d18 x 10^exponent, d1 != 0.
struct Decimal18 {
    char digits[kSignificant];
    int exponent;
};

void checkFinite(long double value) {
    // Real arithmetic never yields an infinity or a NaN here; one arriving is a fault upstream.
    if (!std::isfinite(value)) throw std::domain_error("Invalid floating point operation");
}

// Precision 1..18 and decimals 0..18 are the caller's promise; clamping keeps a broken promise
// inside the kFormatFixedMax buffer in a release build.
void clampFormat(int& precision, int& decimals) {
    assert(precision >= 1 && precision <= 18);
    assert(decimals >= 0 && decimals <= 18);
    precision = std::clamp(precision, 1, 18);
    decimals = std::clamp(decimals, 0, 18);
}

std::size_t writeZero(char* out, int decimals) {
    char* p = out;
    *p++ = '0';
    *p++ = '.';
    p = std::fill_n(p, decimals, '0');
    return static_cast<std::size_t>(p - out);
}

// Correctly rounded (ties to even), locale-free: to_chars gives d.ddddddddddddddddde+X.
Decimal18 decimal18(long double magnitude) {
    char text[64];
    const auto res = std::to_chars(text, text + sizeof text, magnitude,
                                   std::chars_format::scientific, kSignificant - 1);
    assert(res.ec == std::errc());
    Decimal18 d{};
    d.digits[0] = text[0];
    std::copy_n(text + 2, kSignificant - 1, d.digits + 1);
    const char* power_text = text + kSignificant + 2;  // past "e"; from_chars takes no "+"
    if (*power_text == '+') ++power_text;
    int power = 0;
    std::from_chars(power_text, res.ptr, power);
    d.exponent = power + 1;
    return d;
}

// Kept digits after rounding; value = 0.digits x 10^exponent. length 0 means the result is zero.
struct Kept {
    char digits[kSignificant + 1];
    int length;
    int exponent;
};

Kept keepDigits(const Decimal18& d, int precision, int decimals) {
    Kept k{};
    k.exponent = d.exponent;
    const int n = std::min(d.exponent + decimals, precision);
    if (n < 0) return k;
    std::copy_n(d.digits, n, k.digits);
    k.length = n;
    const char dropped = n < kSignificant ? d.digits[n] : '0';
    if (dropped < '5') return k;
    int i = n - 1;
    for (; i >= 0 && k.digits[i] == '9'; --i) k.digits[i] = '0';
    if (i >= 0) {
        ++k.digits[i];
        return k;
    }
    // Carry out of the first digit (or n == 0): one digit longer, one power of ten larger.
    std::copy_backward(k.digits, k.digits + n, k.digits + n + 1);
    k.digits[0] = '1';
    ++k.length;
    ++k.exponent;
    return k;
}

char keptDigit(const Kept& k, int index) {
    return index >= 0 && index < k.length ? k.digits[index] : '0';
}

char* writeFixed(char* p, const Kept& k, int decimals) {
    if (k.exponent <= 0) *p++ = '0';
    for (int i = 0; i < k.exponent; ++i) *p++ = keptDigit(k, i);
    *p++ = '.';
    for (int i = 0; i < decimals; ++i) *p++ = keptDigit(k, k.exponent + i);
    return p;
}

char* writeScientific(char* p, const Kept& k, int decimals) {
    *p++ = k.digits[0];
    int last = k.length;
    while (last > 1 && k.digits[last - 1] == '0') --last;
    if (last > 1) {
        *p++ = '.';
        p = std::copy(k.digits + 1, k.digits + last, p);
    }
    *p++ = 'E';
    char power[8];
    const auto res = std::to_chars(power, power + sizeof power, k.exponent - 1);
    const int width = static_cast<int>(res.ptr - power);
    if (width < decimals) p = std::fill_n(p, decimals - width, '0');
    return std::copy(power, res.ptr, p);
}

// ---- Exact integer path -------------------------------------------------------------------
// The value is m x 2^e with a 64-bit significand m. Its 18 digits are the integer
// D = round-half-even(m x 5^k x 2^(k+e)), k = 18 - E; for k <= 27, 5^k < 2^63 and the product
// fits 128 bits exactly. That covers magnitudes from about 1e-9 up to 1e18.

constexpr int kMaxPow5 = 27;

template <std::size_t N>
constexpr std::array<std::uint64_t, N> powers(std::uint64_t base) {
    std::array<std::uint64_t, N> table{};
    table[0] = 1;
    for (std::size_t i = 1; i < N; ++i) table[i] = table[i - 1] * base;
    return table;
}

constexpr auto kPow10 = powers<20>(10);  // 10^19 < 2^64
constexpr auto kPow5 = powers<kMaxPow5 + 1>(5);

struct Binary {
    std::uint64_t significand;  // explicit integer bit on top for a normal number
    int biasedExponent;         // 0 for zero and subnormals, 0x7FFF for infinities and NaNs
    bool negative;
};

Binary decode(long double value) {
    static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended format expected");
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof bytes);
    Binary b{};
    std::memcpy(&b.significand, bytes, sizeof b.significand);
    std::uint16_t signAndExponent = 0;
    std::memcpy(&signAndExponent, bytes + sizeof b.significand, sizeof signAndExponent);
    b.biasedExponent = signAndExponent & 0x7FFF;
    b.negative = (signAndExponent >> 15) != 0;
    return b;
}

// round-half-even(m x 10^k x 2^e) for 0 <= k <= kMaxPow5; false when it does not fit 64 bits.
bool scaledRound(std::uint64_t m, int e, int k, std::uint64_t& result) {
    using U128 = unsigned __int128;
    const U128 product = static_cast<U128>(m) * kPow5[k];
    const int shift = -(k + e);
    if (shift <= 0 || shift >= 128) return false;
    U128 q = product >> shift;
    const U128 rest = product - (q << shift);
    const U128 half = static_cast<U128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    if ((q >> 64) != 0) return false;
    result = static_cast<std::uint64_t>(q);
    return true;
}

// The 18 digits as an integer in [10^17, 10^18) and E; false outside the exact range.
bool decimal18Fast(std::uint64_t m, int topBit, std::uint64_t& digits, int& exponent) {
    // floor(topBit x log10 2) + 1 is E or one below it; the loop settles the last step.
    int e10 = ((topBit * 78913) >> 18) + 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = kSignificant - e10;
        if (k < 0 || k > kMaxPow5 || !scaledRound(m, topBit - 63, k, digits)) return false;
        if (digits >= kPow10[kSignificant]) {
            ++e10;  // also when rounding reached 10^18: the next power gives exactly 10^17
        } else if (digits < kPow10[kSignificant - 1]) {
            --e10;
        } else {
            exponent = e10;
            return true;
        }
    }
    return false;
}

// Fixed form of N / 10^decimals with exactly `integerDigits` digits before the point.
std::size_t writeFixedInteger(char* out, bool negative, std::uint64_t scaled, int integerDigits,
                              int decimals) {
    char* p = out;
    if (negative) *p++ = '-';
    char* const end = p + integerDigits + 1 + decimals;
    char* w = end;
    for (int i = 0; i < decimals; ++i, scaled /= 10) *--w = static_cast<char>('0' + scaled % 10);
    *--w = '.';
    while (w > p) {
        *--w = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    }
    assert(scaled == 0);
    return static_cast<std::size_t>(end - out);
}

}  // namespace

namespace detail {

std::size_t formatFixedReference(char* out, long double value, int precision, int decimals) {
    checkFinite(value);
    clampFormat(precision, decimals);
    const long double magnitude = std::fabs(value);
    // Zero and subnormals (no normalised form) both give zero.
    if (magnitude < LDBL_MIN) return writeZero(out, decimals);
    const Kept k = keepDigits(decimal18(magnitude), precision, decimals);
    if (k.length == 0) return writeZero(out, decimals);
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    p = k.exponent > precision ? writeScientific(p, k, decimals) : writeFixed(p, k, decimals);
    return static_cast<std::size_t>(p - out);
}

std::size_t formatFixedFast(char* out, long double value, int precision, int decimals) {
    clampFormat(precision, decimals);
    const Binary b = decode(value);
    if (b.biasedExponent == 0x7FFF) return 0;  // not finite: the reference raises
    if (b.biasedExponent == 0) return b.significand == 0 ? writeZero(out, decimals) : 0;
    if ((b.significand >> 63) == 0) return 0;     // unnormal: no arithmetic makes one
    const int topBit = b.biasedExponent - 16383;  // 2^topBit <= |value| < 2^(topBit+1)
    // Below 2^(-4(decimals+2)) < 10^-(decimals+2), E <= -decimals-1 and nothing is kept.
    if (topBit < -4 * (decimals + 2)) return writeZero(out, decimals);
    // Keeps value x 10^decimals, at most 10^(precision+decimals), inside 64 bits.
    if (precision + decimals > 19) return 0;

    std::uint64_t digits = 0;
    int e10 = 0;
    if (!decimal18Fast(b.significand, topBit, digits, e10)) return 0;
    const int n = std::min(e10 + decimals, precision);
    if (n < 0) return writeZero(out, decimals);
    std::uint64_t kept = digits;  // value = kept x 10^(e10 - n)
    if (n < kSignificant) {
        const int drop = kSignificant - n;
        kept = digits / kPow10[drop];
        // Only the first dropped digit counts: the rest is below 10^(drop-1).
        if (digits - kept * kPow10[drop] >= 5 * kPow10[drop - 1]) ++kept;
    }
    if (kept == 0) return writeZero(out, decimals);
    const int integerDigits = e10 + (kept == kPow10[n] ? 1 : 0);  // a carry adds one
    if (integerDigits > precision) return 0;  // scientific form: the reference writes it
    const std::uint64_t scaled = kept * kPow10[e10 + decimals - n];
    return writeFixedInteger(out, b.negative, scaled, std::max(integerDigits, 1), decimals);
}

}  // namespace detail

std::size_t FormatFixed(char* out, long double value, int precision, int decimals) {
    const std::size_t length = detail::formatFixedFast(out, value, precision, decimals);
    return length != 0 ? length : detail::formatFixedReference(out, value, precision, decimals);
}

std::string FormatFixed(long double value, int precision, int decimals) {
    char text[kFormatFixedMax];
    return std::string(text, FormatFixed(text, value, precision, decimals));
}

}  // namespace sparkburn
