#include "emission.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formatfixed.h"

namespace sparkburn {

namespace {

using namespace std::string_view_literals;

// FormatFixed with precision 5 writes at most 12 characters: "-d.ddddE" and a 4-digit exponent.
constexpr std::size_t kCoordinateMax = 12;

// The start of every move line of one column, "G1 X<k / Resolution> ", fixed for the run.
struct ColumnPrefixes {
    static constexpr std::size_t kSlot = 24;  // "G1 X" + coordinate + " " fits with room
    std::vector<char> texts;
    std::vector<std::uint8_t> lengths;
    std::vector<double> values;  // each X word's value, for a clock

    ColumnPrefixes(std::int32_t columns, std::int32_t resolution, bool withValues)
        : texts(static_cast<std::size_t>(columns) * kSlot),
          lengths(columns),
          values(withValues ? static_cast<std::size_t>(columns) : 0) {
        for (std::int32_t k = 0; k < columns; ++k) {
            char x[kFormatFixedMax];
            const std::size_t xLength =
                FormatFixed(x, static_cast<long double>(k) / resolution, 5, 2);
            assert(xLength <= kCoordinateMax);
            char* slot = texts.data() + static_cast<std::size_t>(k) * kSlot;
            std::memcpy(slot, "G1 X", 4);
            std::memcpy(slot + 4, x, xLength);
            slot[4 + xLength] = ' ';
            lengths[k] = static_cast<std::uint8_t>(4 + xLength + 1);
            if (withValues) values[k] = WordValue(x, xLength);
        }
    }
    const char* text(std::int32_t k) const {
        return texts.data() + static_cast<std::size_t>(k) * kSlot;
    }
};

// The end of every move line of one row, "Y<GridHeight / Resolution - j / Resolution> F4800",
// written into a buffer of kRowSuffixSlot bytes.
constexpr std::size_t kRowSuffixSlot = 1 + kFormatFixedMax + 6;
std::size_t writeRowSuffix(char* out, std::int32_t row, std::int32_t rows,
                           std::int32_t resolution) {
    // Both quotients in extended precision, then their difference, never (rows - j) / resolution.
    const long double y =
        static_cast<long double>(rows) / resolution - static_cast<long double>(row) / resolution;
    out[0] = 'Y';
    const std::size_t length = 1 + FormatFixed(out + 1, y, 5, 2);
    assert(length <= 1 + kCoordinateMax);
    std::memcpy(out + length, " F4800", 6);
    assert(length + 6 <= kRowSuffixSlot);
    return length + 6;
}

// "G1 Z<level> F100", the level with three decimals; the move on `clock` if given.
std::string_view zLine(char* buffer, long double level, MachineClock* clock) {
    std::memcpy(buffer, "G1 Z", 4);
    const std::size_t zLength = FormatFixed(buffer + 4, level, 5, 3);
    if (clock) {
        clock->setFeed(100);
        clock->moveZTo(WordValue(buffer + 4, zLength));
    }
    std::memcpy(buffer + 4 + zLength, " F100", 5);
    return {buffer, 4 + zLength + 5};
}

// The first set point at or after `from` in a row of 0/1 flags, or `end`; skips empty stretches
// eight points at a time.
std::int32_t nextSet(const std::uint8_t* points, std::int32_t from, std::int32_t end) {
    std::int32_t k = from;
    for (; k + 8 <= end; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, points + k, 8);
        if (word != 0) break;
    }
    while (k < end && points[k] == 0) ++k;
    return k;
}

// The length of the longest coordinate text of values from 0 to `largest`: the fixed form grows
// with the value; from 99999 on the text may be scientific, and 12 bounds every form.
std::uint64_t coordinateLength(long double largest, int decimals) {
    if (largest >= 99999) return kCoordinateMax;
    char text[kFormatFixedMax];
    return FormatFixed(text, largest, 5, decimals);
}

}  // namespace

ProgramSize ProgramSizeFor(std::int64_t sparks, std::int32_t columns, std::int32_t rows,
                           std::int32_t resolution) {
    const auto count = static_cast<std::uint64_t>(sparks);
    const std::uint64_t x = coordinateLength(static_cast<long double>(columns) / resolution, 2);
    const std::uint64_t y = coordinateLength(static_cast<long double>(rows) / resolution, 2);
    const std::uint64_t move = 4 + x + 2 + y + 6;    // "G1 X.. Y.. F4800"
    const std::uint64_t z = 4 + kCoordinateMax + 5;  // "G1 Z.. F100"
    const std::uint64_t closing = 11 + 20;           // ";Искр: " in UTF-8 and a count
    return {3 * count + 1, count * (move + 2 * z) + closing};
}

void WriteHeader(OutputPane& pane) {
    for (std::string_view line : {"G21"sv, "G90"sv, "G92 X0 Y0 Z10"sv, "G1 Z11"sv})
        pane.appendLine(line);
}

void ClockHeader(MachineClock& clock) {
    clock.setPosition(0, 0, kHeaderZLevel);
    clock.moveZTo(11);
}

void PlungeWriter::write(OutputPane& pane, MachineClock* clock) {
    char text[4 + kFormatFixedMax + 5];
    m_level = static_cast<double>(static_cast<long double>(m_level) - m_step);
    pane.appendLine(zLine(text, m_level, clock));
    pane.appendLine(zLine(text, static_cast<long double>(m_level) + 0.5L, clock));
}

void EmitSparks(const Grid& grid, std::int32_t resolution, std::int32_t burn, std::int32_t radius,
                const RunOutputs& outputs) {
    const TSparkMap& map = grid.map;
    const PixelTable& pixelOf = grid.pixelOf;
    const std::int32_t columns = map.width(), rows = map.height();
    MachineClock* const clock = outputs.clock;
    const ColumnPrefixes prefixes(rows > 0 ? columns : 0, resolution, clock != nullptr);
    PlungeWriter plunges(burn);
    char move[ColumnPrefixes::kSlot + kRowSuffixSlot];
    const bool drawing = outputs.preview.takesDiscs();
    for (std::int32_t j = 0; j < rows; ++j) {
        const std::uint8_t* points = map.rowPoints(j);
        std::int32_t k = nextSet(points, 0, columns);
        if (k < columns) {
            char suffix[kRowSuffixSlot];
            const std::size_t suffixLength = writeRowSuffix(suffix, j, rows, resolution);
            const double y = clock ? WordValue(suffix + 1, suffixLength - 1 - 6) : 0;
            const std::int32_t ypx = pixelOf[j];
            for (; k < columns; k = nextSet(points, k + 1, columns)) {
                // Whole slots are copied: fixed-size copies compile to a few moves.
                const std::size_t prefixLength = prefixes.lengths[k];
                std::memcpy(move, prefixes.text(k), ColumnPrefixes::kSlot);
                std::memcpy(move + prefixLength, suffix, kRowSuffixSlot);
                outputs.pane.appendLine({move, prefixLength + suffixLength});
                if (clock) {
                    clock->setFeed(4800);
                    clock->moveTo(prefixes.values[k], y, clock->z());
                }
                plunges.write(outputs.pane, clock);
                const std::int32_t xpx = pixelOf[k];
                if (drawing)
                    outputs.preview.ellipse(xpx - radius, ypx - radius, xpx + radius, ypx + radius);
            }
        }
        outputs.pause(RunStage::Emission, j + 1, rows);
    }
}

std::int64_t MarkSparks(const Grid& grid, const RunOutputs& outputs) {
    const TSparkMap& map = grid.map;
    const PixelTable& pixelOf = grid.pixelOf;
    std::int64_t count = 0;
    const std::int32_t columns = map.width();
    const bool drawing = outputs.drawing();
    for (std::int32_t j = 0; j < map.height(); ++j) {
        const std::uint8_t* points = map.rowPoints(j);
        if (!drawing) {
            count += std::count(points, points + columns, std::uint8_t{1});
            continue;
        }
        for (std::int32_t k = nextSet(points, 0, columns); k < columns;
             k = nextSet(points, k + 1, columns)) {
            outputs.preview.setPixel(pixelOf[k], pixelOf[j], kRed);
            ++count;
        }
    }
    outputs.pane.appendLine(";Искр: " + std::to_string(count));
    return count;
}

}  // namespace sparkburn
