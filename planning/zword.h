#pragma once
// ZWord: the number of every Z word the program writes, copied from the word before where the
// level rounds to the same step of 0.001 mm or the next, so that most sparks format no Z word.

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formatfixed.h"
#include "machinetime.h"
#include "programdialect.h"

namespace sparkburn {

// The number of a Z word with three decimals, as FormatFixed writes it, and the value a machine
// reads from it. Below 99 in magnitude FormatFixed rounds a level to a step of 0.001, half away
// from zero, after rounding it to 18 significant digits (which moves it by less than 1e-15), and
// writes the step's thousandths in the fixed form. So a level inside the step of the last word,
// or of the step next to it, more than 1e-12 from either edge, takes that step's word without
// formatting; levels change by less than a step per spark. Anything else is formatted.
class ZWord {
public:
    // The words in FormatFixed's `precision`; below the limit the full form is the window's, at
    // most five digits, so only the words formatted anew differ.
    explicit ZWord(int precision = kWindowPrecision) : m_precision(precision) {}

    // Writes the number of `level` (mm) into `out`, at least kFormatFixedMax bytes, and returns
    // its length (no NUL); `value` gets WordValue of the text.
    std::size_t write(char* out, long double level, double& value) {
        if (m_reusable && !inside(level, m_thousandths)) {
            const std::int64_t next = m_thousandths + (level > centre(m_thousandths) ? 1 : -1);
            m_reusable = next > -kLimit && next < kLimit && inside(level, next);
            if (m_reusable) take(next);
        }
        if (m_reusable) {
            std::memcpy(out, m_text, kTextMax);
            value = m_value;
            assert(value == WordValue(out, m_length));  // a slip in the last bit hides in the sum
            return m_length;
        }
        const std::size_t length = FormatFixed(out, level, m_precision, 3);
        value = WordValue(out, length);
        remember(out, length);
        return length;
    }

private:
    static constexpr std::size_t kTextMax = 16;
    static constexpr std::int64_t kLimit = 99000;  // thousandths
    static constexpr long double kInside = 0.0005L - 1e-12L;

    static long double centre(std::int64_t thousandths) {
        return static_cast<long double>(thousandths) / 1000;
    }
    static bool inside(long double level, std::int64_t thousandths) {
        return std::fabs(level - centre(thousandths)) < kInside;
    }

    // The word of a step below the limit: "0.000", or the sign, the whole millimetres and three
    // decimals; its value as WordValue reads it, the digits over 1000.
    void take(std::int64_t thousandths) {
        m_thousandths = thousandths;
        const std::int64_t magnitude = thousandths < 0 ? -thousandths : thousandths;
        char* p = m_text;
        if (thousandths < 0) *p++ = '-';
        const std::int64_t whole = magnitude / 1000, part = magnitude % 1000;
        if (whole >= 10) *p++ = static_cast<char>('0' + whole / 10);
        *p++ = static_cast<char>('0' + whole % 10);
        *p++ = '.';
        *p++ = static_cast<char>('0' + part / 100);
        *p++ = static_cast<char>('0' + part / 10 % 10);
        *p++ = static_cast<char>('0' + part % 10);
        m_length = static_cast<std::size_t>(p - m_text);
        const double digits = static_cast<double>(magnitude) / 1000;
        m_value = thousandths < 0 ? -digits : digits;
    }

    // The step of a word FormatFixed wrote, if it is a fixed form below the limit.
    void remember(const char* text, std::size_t length) {
        m_reusable = false;
        const char* at = text;
        const char* const end = text + length;
        const bool negative = at != end && *at == '-';
        at += negative ? 1 : 0;
        std::int64_t thousandths = 0;
        int decimals = -1;  // before the point
        for (; at != end; ++at) {
            if (*at == '.' && decimals < 0) {
                decimals = 0;
                continue;
            }
            if (*at < '0' || *at > '9' || thousandths >= kLimit) return;  // scientific, or large
            thousandths = thousandths * 10 + (*at - '0');
            if (decimals >= 0) ++decimals;
        }
        if (decimals != 3 || thousandths >= kLimit) return;
        take(negative ? -thousandths : thousandths);
        assert(m_length == length && std::memcmp(m_text, text, length) == 0);
        m_reusable = true;
    }

    int m_precision;
    char m_text[kTextMax] = {};
    std::size_t m_length = 0;
    double m_value = 0;
    std::int64_t m_thousandths = 0;
    bool m_reusable = false;
};

}  // namespace sparkburn
