/*
 * Words the summary's account of Z movement and of coordinates that outgrow the program's number
 * form. Both public functions pass levels through the dialect's own formatting and back, so they
 * report what a machine would read rather than the exact computed level. ZTravelText describes the
 * plunges; PrecisionWarnings finds the farthest word of each axis and lets WarningFor decide
 * whether it loses digits.
 */
#include "ztravel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "emission.h"
#include "formatfixed.h"

namespace sparkburn {

namespace {

// Messages use the full precision, so they can show digits that the program's own word drops.
std::string Full(double value, int decimals) {
    return FormatFixed(static_cast<long double>(value), kFullPrecision, decimals);
}

// The value a machine reads from the word the dialect writes for `level`.
double ValueAsWritten(const ProgramDialect& dialect, long double level) {
    char text[kFormatFixedMax];
    return WordValue(text, FormatFixed(text, level, dialect.precision(), 3));
}

struct AxisWords {
    char axis;
    double farthest;  // the value of its words farthest from 0 (mm)
    int whole;        // from this magnitude on (mm), the window's form keeps fewer decimals
    int decimals;
};

std::optional<std::string> WarningFor(const AxisWords& words) {
    // The magnitude decides, so Z-100 is reported just as Z100 is, while 99.999 is not.
    if (!std::isfinite(words.farthest) || std::fabs(words.farthest) < words.whole)
        return std::nullopt;
    char text[kFormatFixedMax];
    const std::size_t length = FormatFixed(text, words.farthest, kWindowPrecision, words.decimals);
    const std::string_view written(text, length);
    const std::string name(1, words.axis);
    // The number is formatted as the program would write it; an exponent in the result selects the
    // scientific wording, otherwise the loss is one of decimals.
    const std::string what = written.find('E') != std::string_view::npos
                                 ? "turn scientific (" + name + std::string(written) +
                                       "), which controllers refuse or misread"
                                 : "keep fewer than " + std::to_string(words.decimals) +
                                       " decimals from ±" + std::to_string(words.whole) + " mm on";
    return name + " words reach " + Full(words.farthest, words.decimals) + " mm and " + what +
           "; --controller linuxcnc or grbl writes them in full";
}

}  // namespace

std::string ZTravelText(const ProgramDialect& dialect, std::int32_t burn, std::int64_t sparks,
                        const MoveSpan& span) {
    // A NaN level means that no plunge was recorded, so it must be caught before any formatting.
    if (sparks <= 0 || std::isnan(span.zBeforeLast)) return "Z travel: no plunges";
    const long double step = PlungeWriter::step(burn);
    const double first = ValueAsWritten(dialect, PlungeWriter::lowered(kHeaderZLevel, step));
    const double last = span.zBeforeLast;  // the last spark's plunge
    if (burn == 0) return "Z travel: every plunge at Z" + Full(first, 3) + ": no electrode feed";
    // Measured from the header's level, not from `first`, so the step down to the first plunge
    // counts too.
    const double travel = std::fabs(kHeaderZLevel - last);
    return "Z travel: plunges from Z" + Full(first, 3) + (burn > 0 ? " down" : " up") + " to Z" +
           Full(last, 3) + ": " + Full(travel, 3) +
           (burn > 0 ? " mm of electrode feed" : " mm climbed");
}

std::vector<std::string> PrecisionWarnings(const ProgramDialect& dialect, std::int32_t burn,
                                           const MoveSpan& span,
                                           const std::vector<WrittenSpark>& sparks) {
    std::vector<std::string> warnings;
    if (dialect.precision() != kWindowPrecision) return warnings;
    std::int64_t x = 0, y = 0;  // hundredths of a millimetre
    for (const WrittenSpark spark : sparks) {
        // Widened before abs, since the lowest 32-bit value has no positive 32-bit counterpart.
        x = std::max<std::int64_t>(x, std::abs(std::int64_t{spark.x}));
        y = std::max<std::int64_t>(y, std::abs(std::int64_t{spark.y}));
    }
    double z = 11;  // the header's lift
    if (!std::isnan(span.zBeforeLast)) {
        const double first = PlungeWriter::lowered(kHeaderZLevel, PlungeWriter::step(burn));
        // Keeps the end with the greatest magnitude, sign included: a last plunge at -120 replaces
        // 11 and passes the 100 mm threshold. The 0.5 added to the first plunge gives its lift.
        for (const double end : {ValueAsWritten(dialect, first),
                                 ValueAsWritten(dialect, static_cast<long double>(first) + 0.5L),
                                 span.zBeforeLast, span.zLast})
            if (std::fabs(end) > std::fabs(z)) z = end;
    }
    // X and Y return from hundredths to millimetres: 123456 becomes 1234.56, beyond their
    // threshold of 1000.
    const AxisWords axes[] = {
        {'X', static_cast<double>(x) / 100, 1000, 2},
        {'Y', static_cast<double>(y) / 100, 1000, 2},
        {'Z', z, 100, 3},
    };
    for (const AxisWords& words : axes)
        if (const auto warning = WarningFor(words)) warnings.push_back(*warning);
    return warnings;
}

}  // namespace sparkburn
