#include "formatfixed.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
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

}  // namespace detail

std::size_t FormatFixed(char* out, long double value, int precision, int decimals) {
    return detail::formatFixedReference(out, value, precision, decimals);
}

std::string FormatFixed(long double value, int precision, int decimals) {
    char text[kFormatFixedMax];
    return std::string(text, FormatFixed(text, value, precision, decimals));
}

}  // namespace sparkburn
