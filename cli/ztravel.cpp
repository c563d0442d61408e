#include "ztravel.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "emission.h"
#include "formatfixed.h"

namespace sparkburn {

namespace {

std::string full(double value, int decimals) {
    return FormatFixed(static_cast<long double>(value), kFullPrecision, decimals);
}

// The value a machine reads from the word the dialect writes for `level`.
double wordValue(const ProgramDialect& dialect, long double level) {
    char text[kFormatFixedMax];
    return WordValue(text, FormatFixed(text, level, dialect.precision(), 3));
}

struct AxisWords {
    char axis;
    double farthest;  // the value of its words farthest from 0 (mm)
    int whole;        // from this magnitude on (mm), the window's form keeps fewer decimals
    int decimals;
};

std::optional<std::string> warningFor(const AxisWords& words) {
    if (!std::isfinite(words.farthest) || std::fabs(words.farthest) < words.whole)
        return std::nullopt;
    char text[kFormatFixedMax];
    const std::size_t length =
        FormatFixed(text, words.farthest, kWindowPrecision, words.decimals);
    const std::string_view written(text, length);
    const std::string name(1, words.axis);
    const std::string what =
        written.find('E') != std::string_view::npos
            ? "turn scientific (" + name + std::string(written) +
                  "), which controllers refuse or misread"
            : "keep fewer than " + std::to_string(words.decimals) + " decimals from ±" +
                  std::to_string(words.whole) + " mm on";
    return name + " words reach " + full(words.farthest, words.decimals) + " mm and " + what +
           "; --controller linuxcnc or grbl writes them in full";
}

}  // namespace

std::string ZTravelText(const ProgramDialect& dialect, std::int32_t burn, std::int64_t sparks,
                        const MoveSpan& span) {
    if (sparks <= 0 || span.zMoves < 2) return "Z travel: no plunges";
    const long double step = PlungeWriter::Step(burn);
    const double first = wordValue(dialect, PlungeWriter::Lowered(kHeaderZLevel, step));
    const double last = span.zBeforeLast;  // the last spark's plunge
    if (burn == 0) return "Z travel: every plunge at Z" + full(first, 3) + ": no electrode feed";
    const double travel = std::fabs(kHeaderZLevel - last);
    return "Z travel: plunges from Z" + full(first, 3) + (burn > 0 ? " down" : " up") + " to Z" +
           full(last, 3) + ": " + full(travel, 3) +
           (burn > 0 ? " mm of electrode feed" : " mm climbed");
}

std::vector<std::string> PrecisionWarnings(const ProgramDialect& dialect, const MoveSpan& span) {
    std::vector<std::string> warnings;
    if (dialect.precision() != kWindowPrecision) return warnings;
    const auto farthest = [](double low, double high) {
        return std::fabs(low) > std::fabs(high) ? low : high;
    };
    const AxisWords axes[] = {
        {'X', farthest(span.lowest.x, span.highest.x), 1000, 2},
        {'Y', farthest(span.lowest.y, span.highest.y), 1000, 2},
        {'Z', farthest(span.lowest.z, span.highest.z), 100, 3},
    };
    for (const AxisWords& words : axes)
        if (const auto warning = warningFor(words)) warnings.push_back(*warning);
    return warnings;
}

}  // namespace sparkburn
