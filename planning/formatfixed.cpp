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

void CheckFinite(long double value) {
    // Real arithmetic never yields an infinity or a NaN here; one arriving is a fault upstream.
    if (!std::isfinite(value)) throw std::domain_error("Invalid floating point operation");
}

// Precision 1..18 and decimals 0..18 are the caller's promise; clamping keeps a broken promise
// inside the kFormatFixedMax buffer in a release build.
void ClampFormat(int& precision, int& decimals) {
    assert(precision >= 1 && precision <= 18);
    assert(decimals >= 0 && decimals <= 18);
    precision = std::clamp(precision, 1, 18);
    decimals = std::clamp(decimals, 0, 18);
}

std::size_t WriteZero(char* out, int decimals) {
    char* p = out;
    *p++ = '0';
    *p++ = '.';
    p = std::fill_n(p, decimals, '0');
    return static_cast<std::size_t>(p - out);
}

// Correctly rounded (ties to even), locale-free: to_chars gives d.ddddddddddddddddde+X.
Decimal18 Decimal18Of(long double magnitude) {
    char text[64];
    const auto res = std::to_chars(text, text + sizeof text, magnitude,
                                   std::chars_format::scientific, kSignificant - 1);
    assert(res.ec == std::errc());
    Decimal18 d{};
    d.digits[0] = text[0];
    std::copy_n(text + 2, kSignificant - 1, d.digits + 1);
    const char* powerText = text + kSignificant + 2;  // past "e"; from_chars takes no "+"
    if (*powerText == '+') ++powerText;
    int power = 0;
    std::from_chars(powerText, res.ptr, power);
    d.exponent = power + 1;
    return d;
}

// Kept digits after rounding; value = 0.digits x 10^exponent. length 0 means the result is zero.
struct Kept {
    char digits[kSignificant + 1];
    int length;
    int exponent;
};

Kept KeepDigits(const Decimal18& d, int precision, int decimals) {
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

char KeptDigit(const Kept& k, int index) {
    return index >= 0 && index < k.length ? k.digits[index] : '0';
}

char* WriteFixed(char* p, const Kept& k, int decimals) {
    if (k.exponent <= 0) *p++ = '0';
    for (int i = 0; i < k.exponent; ++i) *p++ = KeptDigit(k, i);
    *p++ = '.';
    for (int i = 0; i < decimals; ++i) *p++ = KeptDigit(k, k.exponent + i);
    return p;
}

char* WriteScientific(char* p, const Kept& k, int decimals) {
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
// The value is m x 2^e with a 64-bit significand m, so value x 10^k = m x 5^k x 2^(k+e): for
// k <= 27, 5^k < 2^63 and the product is exact in 128 bits. That covers magnitudes from about
// 1e-9 up to 1e18; the rest goes to the reference.

using U128 = unsigned __int128;

constexpr int kMaxPow5 = 27;

template <std::size_t N>
constexpr std::array<std::uint64_t, N> Powers(std::uint64_t base) {
    std::array<std::uint64_t, N> table{};
    table[0] = 1;
    for (std::size_t i = 1; i < N; ++i) table[i] = table[i - 1] * base;
    return table;
}

constexpr auto kPow10 = Powers<20>(10);  // 10^19 < 2^64
constexpr auto kPow5 = Powers<kMaxPow5 + 1>(5);

// For magnitudes in [2^b, 2^(b+1)): E is `low`, or low + 1 once the significand reaches
// `threshold`, the significand of 10^low rounded up (when 10^low lies in that binade).
struct PowerStep {
    int low = 0;
    bool reachable = false;
    std::uint64_t threshold = 0;
};

constexpr int kMinTopBit = -80;  // 2^-80 < 10^-20: every format's zeros are decided above this
constexpr int kMaxTopBit = 59;   // 2^60 > 10^18: beyond, E > 18

constexpr U128 Pow10Wide(int p) {
    U128 r = 1;
    for (int i = 0; i < p; ++i) r *= 10;
    return r;
}

constexpr PowerStep PowerStepOf(int b) {
    PowerStep step;
    if (b >= 0) {
        while (kPow10[step.low] <= (std::uint64_t{1} << b)) ++step.low;
        const U128 t = static_cast<U128>(kPow10[step.low]) << (63 - b);
        step.reachable = (t >> 64) == 0;
        step.threshold = static_cast<std::uint64_t>(t);
    } else {
        int q = 0;  // largest q with 10^q < 2^-b
        while (Pow10Wide(q + 1) < (static_cast<U128>(1) << -b)) ++q;
        step.low = -q;
        const U128 num = static_cast<U128>(1) << (63 - b - q);
        const U128 t = (num + kPow5[q] - 1) / kPow5[q];
        step.reachable = (t >> 64) == 0;
        step.threshold = static_cast<std::uint64_t>(t);
    }
    return step;
}

constexpr auto kPowerSteps = [] {
    std::array<PowerStep, kMaxTopBit - kMinTopBit + 1> steps{};
    for (int b = kMinTopBit; b <= kMaxTopBit; ++b) steps[b - kMinTopBit] = PowerStepOf(b);
    return steps;
}();

static_assert(kPowerSteps[0 - kMinTopBit].low == 1 &&
              kPowerSteps[3 - kMinTopBit].threshold == (std::uint64_t{10} << 60));
static_assert(kPowerSteps[-1 - kMinTopBit].low == 0 && kPowerSteps[-4 - kMinTopBit].low == -1);

struct Binary {
    std::uint64_t significand;  // explicit integer bit on top for a normal number
    int biasedExponent;         // 0 for zero and subnormals, 0x7FFF for infinities and NaNs
    bool negative;
};

Binary Decode(long double value) {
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

// round-half-even(m x 10^k x 2^e) for 0 <= k <= kMaxPow5, exact; false when past 64 bits.
bool ScaledRound(std::uint64_t m, int e, int k, std::uint64_t& result) {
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

// The kept digits as an integer, value = kept x 10^(e10 - n), n digits kept (0 <= n <= 18),
// through the 18-digit integer D: every case, including the first dropped digit being the
// last of D. False outside the exact range.
bool KeptExact(std::uint64_t m, int topBit, int e10, int n, std::uint64_t& kept) {
    std::uint64_t digits = 0;
    if (kSignificant - e10 > kMaxPow5 || !ScaledRound(m, topBit - 63, kSignificant - e10, digits)) {
        return false;
    }
    // D may reach 10^18 when rounding to 18 digits carries; the kept digits then are 10^n,
    // the carry case below.
    assert(digits >= kPow10[kSignificant - 1] && digits <= kPow10[kSignificant]);
    kept = digits;
    if (n < kSignificant) {
        const int drop = kSignificant - n;
        kept = digits / kPow10[drop];
        // Only the first dropped digit counts: the rest is below 10^(drop-1).
        if (digits - kept * kPow10[drop] >= 5 * kPow10[drop - 1]) ++kept;
    }
    return true;
}

// Kept digits straight from value x 10^(n - E) when at most 5 digits are kept: then 13 or more
// digits of D are dropped, the round-up limit lies less than 0.5 x 10^-13 < 2^-41 below one
// half of the last kept unit, and a fraction outside [1/2 - 2^-41, 1/2) decides alone.
// False otherwise.
bool KeptShort(std::uint64_t m, int topBit, int scale, std::uint64_t& kept) {
    constexpr int kFractionBits = 41;
    const int shift = 63 - topBit - scale;  // value x 10^scale = m x 5^scale / 2^shift
    if (scale < 0 || scale > kMaxPow5 || shift < kFractionBits || shift > 127) return false;
    const U128 product = static_cast<U128>(m) * kPow5[scale];
    // Below 10^5 in whole units, so whole units and 41 fraction bits fit 64 bits.
    const auto fixed = static_cast<std::uint64_t>(product >> (shift - kFractionBits));
    const std::uint64_t fraction = fixed & ((std::uint64_t{1} << kFractionBits) - 1);
    constexpr std::uint64_t kHalf = std::uint64_t{1} << (kFractionBits - 1);
    if (fraction == kHalf - 1) return false;
    kept = (fixed >> kFractionBits) + (fraction >= kHalf ? 1 : 0);
    return true;
}

constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the `count` lowest decimal digits of `value` so that they end at `end`, two at a time;
// returns what is left of the value.
template <typename UInt>
UInt WriteDigitsBefore(char* end, UInt value, int count) {
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, &kDigitPairs[2 * (value % 100)], 2);
        value /= 100;
    }
    if (count == 1) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return value;
}

// Fixed form of scaled / 10^decimals with exactly `integerDigits` digits before the point.
std::size_t WriteFixedInteger(char* out, bool negative, std::uint64_t scaled, int integerDigits,
                              int decimals) {
    char* p = out;
    if (negative) *p++ = '-';
    char* const point = p + integerDigits;
    char* const end = point + 1 + decimals;
    *point = '.';
    if (scaled <= std::numeric_limits<std::uint32_t>::max()) {  // 32-bit steps are shorter; the
                                                                // common case (up to 9 digits)
        auto narrow = static_cast<std::uint32_t>(scaled);
        narrow = WriteDigitsBefore(end, narrow, decimals);
        narrow = WriteDigitsBefore(point, narrow, integerDigits);
        assert(narrow == 0);
    } else {
        scaled = WriteDigitsBefore(end, scaled, decimals);
        scaled = WriteDigitsBefore(point, scaled, integerDigits);
        assert(scaled == 0);
    }
    return static_cast<std::size_t>(end - out);
}

// The fast form on the decoded value; 0 when the reference must write it. Inlined into
// FormatFixed: a second call would pass the value through memory once more.
[[gnu::always_inline]] inline std::size_t FormatFast(char* out, const Binary& b, int precision,
                                                     int decimals) {
    if (b.biasedExponent == 0x7FFF) return 0;  // not finite: the reference raises
    if (b.biasedExponent == 0) return b.significand == 0 ? WriteZero(out, decimals) : 0;
    if ((b.significand >> 63) == 0) return 0;     // unnormal: no arithmetic makes one
    const int topBit = b.biasedExponent - 16383;  // 2^topBit <= |value| < 2^(topBit+1)
    // Below 2^(-4(decimals+2)) < 10^-(decimals+2), E <= -decimals-1 and nothing is kept.
    if (topBit < -4 * (decimals + 2)) return WriteZero(out, decimals);
    if (topBit > kMaxTopBit) return 0;

    const PowerStep& step = kPowerSteps[topBit - kMinTopBit];
    int e10 = step.low + (step.reachable && b.significand >= step.threshold ? 1 : 0);
    if (e10 > precision) return 0;  // scientific form: the reference writes it
    // Keeps value x 10^decimals, below 10^(e10+decimals), inside 64 bits: every precision for
    // the values coordinates take, the full one of 18 digits included.
    if (e10 + decimals > 19) return 0;
    const int n = std::min(e10 + decimals, precision);
    if (n < 0) return WriteZero(out, decimals);
    std::uint64_t kept = 0;  // value = kept x 10^(e10 - n)
    if (!(n <= 5 && KeptShort(b.significand, topBit, n - e10, kept)) &&
        !KeptExact(b.significand, topBit, e10, n, kept)) {
        return 0;
    }
    if (kept == 0) return WriteZero(out, decimals);
    const int integerDigits = e10 + (kept == kPow10[n] ? 1 : 0);  // a carry adds one
    if (integerDigits > precision) return 0;  // scientific form: the reference writes it
    const std::uint64_t scaled = kept * kPow10[e10 + decimals - n];
    return WriteFixedInteger(out, b.negative, scaled, std::max(integerDigits, 1), decimals);
}

}  // namespace

namespace detail {

std::size_t FormatFixedReference(char* out, long double value, int precision, int decimals) {
    CheckFinite(value);
    ClampFormat(precision, decimals);
    const long double magnitude = std::fabs(value);
    // Zero and subnormals (no normalised form) both give zero.
    if (magnitude < LDBL_MIN) return WriteZero(out, decimals);
    const Kept k = KeepDigits(Decimal18Of(magnitude), precision, decimals);
    if (k.length == 0) return WriteZero(out, decimals);
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    p = k.exponent > precision ? WriteScientific(p, k, decimals) : WriteFixed(p, k, decimals);
    return static_cast<std::size_t>(p - out);
}

std::size_t FormatFixedFast(char* out, long double value, int precision, int decimals) {
    ClampFormat(precision, decimals);
    return FormatFast(out, Decode(value), precision, decimals);
}

}  // namespace detail

std::size_t FormatFixed(char* out, long double value, int precision, int decimals) {
    ClampFormat(precision, decimals);
    const std::size_t length = FormatFast(out, Decode(value), precision, decimals);
    return length != 0 ? length : detail::FormatFixedReference(out, value, precision, decimals);
}

std::string FormatFixed(long double value, int precision, int decimals) {
    char text[kFormatFixedMax];
    return std::string(text, FormatFixed(text, value, precision, decimals));
}

}  // namespace sparkburn
