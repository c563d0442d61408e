#include "programtext.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "allocationslack.h"

namespace sparkburn {

namespace {

using namespace std::string_view_literals;

// The length of the longest coordinate text of values from 0 to `largest`: the fixed form grows
// with the value; from 99999 on (10^17 in the full form) the text may be scientific, and
// CoordinateMax bounds every form.
std::uint64_t CoordinateLength(long double largest, int precision, int decimals) {
    if (largest >= (precision == kWindowPrecision ? 99999.0L : 1e17L))
        return CoordinateMax(precision);
    char text[kFormatFixedMax];
    return FormatFixed(text, largest, precision, decimals);
}

// The length of the longest Z number of `sparks` sparks at `burn`: every level lies within
// |burn| millionths a spark of the first, but for the rounding of each step (below 2^-52 of the
// level), and a lift 0.5 above it; a sign in front.
std::uint64_t ZNumberLength(std::int64_t sparks, std::int32_t burn, int precision) {
    const auto count = static_cast<long double>(sparks);
    const long double step = std::fabs(static_cast<long double>(burn)) / 1000000;
    const long double reach = (kHeaderZLevel + 0.5L + count * step) * (1 + count * 0x1p-50L);
    return std::min<std::uint64_t>(CoordinateMax(precision),
                                   1 + CoordinateLength(reach + 0.001L, precision, 3));
}

}  // namespace

void WriteHeader(OutputPane& pane, const ProgramDialect& dialect) {
    for (std::string_view line : {"G21"sv, "G90"sv, "G92 X0 Y0 Z10"sv, dialect.headerLift()})
        pane.appendLine(line);
    for (const std::string& line : dialect.startLines()) pane.appendLine(line);
}

void ClockHeader(MachineTimeEstimator& clock, const ProgramDialect& dialect) {
    clock.setPosition(0, 0, kHeaderZLevel);
    if (dialect.liftHasFeed()) clock.setFeed(100);
    clock.moveZTo(11);
}

void WriteClosingLines(OutputPane& pane, std::int64_t count, const ProgramDialect& dialect) {
    for (const std::string& line : dialect.endLines()) pane.appendLine(line);
    pane.appendLine(dialect.countLine(count));
    for (const std::string_view line : dialect.closingLines()) pane.appendLine(line);
}

void PlungeWriter::write(OutputPane& pane, MachineTimeEstimator* clock) {
    char text[kLineRoom];
    const auto lines = [&](auto& on) {
        pane.appendLine({text, static_cast<std::size_t>(writePlunge(text, on) - text)});
        pane.appendLine({text, static_cast<std::size_t>(writeLift(text, on) - text)});
    };
    if (clock) {
        lines(*clock);
    } else {
        NoClock none;
        lines(none);
    }
}

std::uint64_t ColumnWords::bytes(std::int32_t columns, bool withValues) {
    const auto count = static_cast<std::uint64_t>(columns);
    const std::uint64_t buffers[] = {count * kSlot * sizeof(char), count * sizeof(std::uint8_t),
                                     withValues ? count * sizeof(double) : 0};
    std::uint64_t sum = 0;
    for (const std::uint64_t buffer : buffers) sum += buffer + AllocationSlack(buffer);
    return sum;
}

ColumnWords::ColumnWords(std::int32_t columns, std::int32_t resolution, bool withValues,
                         int precision)
    : m_texts(static_cast<std::size_t>(columns) * kSlot),
      m_lengths(static_cast<std::size_t>(columns)),
      m_values(withValues ? static_cast<std::size_t>(columns) : 0) {
    for (std::int32_t k = 0; k < columns; ++k) {
        char x[kFormatFixedMax];
        const std::size_t xLength =
            FormatFixed(x, static_cast<long double>(k) / resolution, precision, 2);
        // k / resolution < 2^31: at most 13 characters in the full form
        assert(xLength <= CoordinateMax(precision) && 4 + xLength + 1 <= kSlot);
        char* slot = m_texts.data() + static_cast<std::size_t>(k) * kSlot;
        std::memcpy(slot, "G1 X", 4);
        std::memcpy(slot + 4, x, xLength);
        slot[4 + xLength] = ' ';
        m_lengths[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(4 + xLength + 1);
        if (withValues) m_values[static_cast<std::size_t>(k)] = WordValue(x, xLength);
    }
}

void SparkLines::startRow(std::int32_t row) {
    // Both quotients in extended precision, then their difference, never (rows - j) / resolution.
    const long double y = static_cast<long double>(m_rows) / m_resolution -
                          static_cast<long double>(row) / m_resolution;
    m_suffix[0] = 'Y';
    const std::size_t length = 1 + FormatFixed(m_suffix + 1, y, m_precision, 2);
    assert(length <= 1 + CoordinateMax(m_precision));
    std::memcpy(m_suffix + length, " F4800", 6);
    m_suffixLength = length + 6;
    if (m_columns.hasValues()) m_y = WordValue(m_suffix + 1, length - 1);
}

std::uint64_t SparkCharacters(std::int32_t columns, std::int32_t rows, std::int32_t resolution,
                              std::int64_t sparks, std::int32_t burn, int precision) {
    const auto width = static_cast<long double>(columns) / resolution;
    const auto height = static_cast<long double>(rows) / resolution;
    const std::uint64_t x = CoordinateLength(width, precision, 2);
    const std::uint64_t y = CoordinateLength(height, precision, 2);
    const std::uint64_t move = 4 + x + 2 + y + 6;                            // "G1 X.. Y.. F4800"
    const std::uint64_t z = 4 + ZNumberLength(sparks, burn, precision) + 5;  // "G1 Z.. F100"
    return move + 2 * z;
}

BlockWriter::BlockWriter(const Grid& grid, const SparkWords& words, std::int64_t sparks,
                         std::string_view lineEnd, bool clocked)
    : m_map(grid.map),
      m_columns(grid.map.height() > 0 ? grid.map.width() : 0, words.resolution, clocked,
                words.precision),
      m_words(words),
      m_lineEndLength(lineEnd.size()),
      m_sparkBytes(sparkBytes(grid, words, sparks, lineEnd)) {
    assert(lineEnd.size() <= kLineEndMax);
    std::copy(lineEnd.begin(), lineEnd.end(), m_lineEnd);
}

}  // namespace sparkburn
