#pragma once
// The program's text: its header, the move, plunge and lift of every spark, and the closing
// lines. Each line has one writer here, which every way of emitting the grid's sparks (line by
// line, or rows into blocks) and the cover plan's program use, so they write the same bytes.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "formatfixed.h"
#include "grid.h"
#include "machinetime.h"
#include "programdialect.h"
#include "runports.h"
#include "zword.h"

namespace sparkburn {

// The Z level (mm) the header declares and the first plunge starts from.
inline constexpr double kHeaderZLevel = 10.0;

// Appends "G21", "G90", "G92 X0 Y0 Z10" and the dialect's lift ("G1 Z11"), then the operator's
// start lines.
void WriteHeader(OutputPane& pane, const ProgramDialect& dialect = ProgramDialect());
// The header's moves on a clock: G92 to (0, 0, 10), then G1 to Z 11, before any feed unless the
// dialect's lift gives one.
void ClockHeader(MachineTimeEstimator& clock, const ProgramDialect& dialect = ProgramDialect());

// The program's closing lines: the operator's end lines, the dialect's count line
// (";Искр: <count>") and its closing lines.
void WriteClosingLines(OutputPane& pane, std::int64_t count,
                       const ProgramDialect& dialect = ProgramDialect());

// No clock: the clock calls of the writers below compile away.
struct NoClock {
    void setFeed(double) {}
    void moveXYTo(double, double) {}
    void moveZTo(double) {}
};
template <class Clock>
inline constexpr bool kClocked = !std::is_same_v<Clock, NoClock>;

// FormatFixed with precision 5 writes at most 12 characters: "-d.ddddE" and a 4-digit exponent.
// With the full precision, at most 23 in the fixed form (a sign, 18 digits, the point and three
// decimals) and 25 in the scientific form ("-d." and 17 digits, "E", 4 digits), which no
// coordinate a run can reach takes.
inline constexpr std::size_t kCoordinateMax = 12;
inline constexpr std::size_t kFullCoordinateMax = 25;
constexpr std::size_t CoordinateMax(int precision) {
    return precision == kWindowPrecision ? kCoordinateMax : kFullCoordinateMax;
}

// The plunge and the lift of each spark, and the program's running Z level they go to. The
// level is a double, as the program keeps it, starting at `level` (kHeaderZLevel for a whole
// program); each spark lowers it by `burn` millionths of a millimetre, the step and the
// difference formed in extended precision (a negative burn raises it). The Z words come from
// ZWord, each of the two chains (plunges, lifts) with its own.
class PlungeWriter {
public:
    // The bytes a plunge or lift line may take while it is written (whole-buffer copies).
    static constexpr std::size_t kLineRoom = 4 + kFormatFixedMax + 5;

    // The Z words in FormatFixed's `precision` (the dialect's).
    explicit PlungeWriter(std::int32_t burn, int precision = kWindowPrecision,
                          double level = kHeaderZLevel)
        : m_step(step(burn)), m_level(level), m_plunge(precision), m_lift(precision) {}
    PlungeWriter(const PlungeWriter&) = delete;
    PlungeWriter& operator=(const PlungeWriter&) = delete;

    // Lowers the level and writes "G1 Z<level> F100" at `out` (kLineRoom bytes), no line end;
    // returns the end of the line. The move, at feed 100, on `clock`.
    template <class Clock>
    char* writePlunge(char* out, Clock& clock) {
        m_level = lowered(m_level, m_step);
        return writeZ(out, m_level, m_plunge, clock);
    }
    // "G1 Z<level + 0.5> F100", the sum formed in extended precision and not kept.
    template <class Clock>
    char* writeLift(char* out, Clock& clock) {
        return writeZ(out, static_cast<long double>(m_level) + 0.5L, m_lift, clock);
    }
    // Both lines of one spark appended to `pane`; both moves on `clock` if given.
    void write(OutputPane& pane, MachineTimeEstimator* clock = nullptr);

    double level() const { return m_level; }

    // The step of `burn` and the level one spark below `level`: the one formula of the chain,
    // which every writer of the program's levels follows.
    static long double step(std::int32_t burn) { return static_cast<long double>(burn) / 1000000; }
    static double lowered(double level, long double step) {
        return static_cast<double>(static_cast<long double>(level) - step);
    }

private:
    template <class Clock>
    static char* writeZ(char* out, long double level, ZWord& word, Clock& clock) {
        std::memcpy(out, "G1 Z", 4);
        double value = 0;
        const std::size_t zLength = word.write(out + 4, level, value);
        if constexpr (kClocked<Clock>) {
            clock.setFeed(100);
            clock.moveZTo(value);
        }
        std::memcpy(out + 4 + zLength, " F100", 5);
        return out + 4 + zLength + 5;
    }

    long double m_step;
    double m_level;
    ZWord m_plunge;
    ZWord m_lift;
};

// The start of every move line of one column, "G1 X<k / Resolution> ", fixed for the run, and
// with a clock each X word's value.
class ColumnWords {
public:
    static constexpr std::size_t kSlot = 24;  // "G1 X" + coordinate + " " fits with room

    ColumnWords(std::int32_t columns, std::int32_t resolution, bool withValues, int precision);

    // What the words of `columns` columns take, each buffer with the allocator's slack.
    static std::uint64_t bytes(std::int32_t columns, bool withValues);

    // Slot k: kSlot bytes, of which length(k) are the text.
    const char* text(std::int32_t k) const {
        return m_texts.data() + static_cast<std::size_t>(k) * kSlot;
    }
    std::size_t length(std::int32_t k) const { return m_lengths[static_cast<std::size_t>(k)]; }
    double value(std::int32_t k) const { return m_values[static_cast<std::size_t>(k)]; }
    bool hasValues() const { return !m_values.empty(); }

private:
    std::vector<char> m_texts;
    std::vector<std::uint8_t> m_lengths;
    std::vector<double> m_values;
};

// What the numbers of every spark's lines follow: X and Y words of grid steps at `resolution`
// per millimetre, Z levels `burn` millionths of a millimetre lower each spark, every number in
// FormatFixed's `precision` (the dialect's).
struct SparkWords {
    std::int32_t resolution = 1;
    std::int32_t burn = 0;
    int precision = kWindowPrecision;
};

// The first set point at or after `from` in a row of 0/1 flags, or `end`; skips empty stretches
// eight points at a time.
inline std::int32_t NextSet(const std::uint8_t* points, std::int32_t from, std::int32_t end) {
    std::int32_t k = from;
    for (; k + 8 <= end; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, points + k, 8);
        if (word != 0) break;
    }
    while (k < end && points[k] == 0) ++k;
    return k;
}

// The three lines of every grid point's spark: a move to it at feed 4800, "G1 X<k / Resolution>
// Y<rows / Resolution - j / Resolution> F4800", then the plunge and the lift. The lines of a
// spark are written one after another from `out`; after each, `end(start, out)` is called with
// the line (no line end) and returns where the next line goes: past a line end written there,
// or back at `start` for a line taken away at once.
class SparkLines {
public:
    // The bytes from a line's start that its writing may touch.
    static constexpr std::size_t kLineRoom =
        ColumnWords::kSlot + 1 + kFormatFixedMax + 6 > PlungeWriter::kLineRoom
            ? ColumnWords::kSlot + 1 + kFormatFixedMax + 6
            : PlungeWriter::kLineRoom;

    // The level goes on from `level`.
    SparkLines(const ColumnWords& columns, std::int32_t rows, const SparkWords& words,
               double level = kHeaderZLevel)
        : m_columns(columns),
          m_rows(rows),
          m_resolution(words.resolution),
          m_precision(words.precision),
          m_plunges(words.burn, words.precision, level) {}
    SparkLines(const SparkLines&) = delete;
    SparkLines& operator=(const SparkLines&) = delete;

    // The row the next sparks are on: its Y word, and its value where the columns have theirs.
    void startRow(std::int32_t row);

    // The spark at column `k` of the row started.
    template <class Clock, class LineEnd>
    char* write(char* out, std::int32_t k, Clock& clock, LineEnd&& end) {
        // Whole slots are copied: fixed-size copies compile to a few moves.
        const std::size_t prefixLength = m_columns.length(k);
        std::memcpy(out, m_columns.text(k), ColumnWords::kSlot);
        std::memcpy(out + prefixLength, m_suffix, kSuffixSlot);
        char* start = out;
        out = end(start, out + prefixLength + m_suffixLength);
        if constexpr (kClocked<Clock>) {
            clock.setFeed(4800);
            clock.moveXYTo(m_columns.value(k), m_y);
        }
        start = out;
        out = end(start, m_plunges.writePlunge(out, clock));
        start = out;
        return end(start, m_plunges.writeLift(out, clock));
    }

    double level() const { return m_plunges.level(); }

private:
    // "Y<...> F4800"
    static constexpr std::size_t kSuffixSlot = 1 + kFormatFixedMax + 6;

    const ColumnWords& m_columns;
    std::int32_t m_rows;
    std::int32_t m_resolution;
    int m_precision;
    PlungeWriter m_plunges;
    char m_suffix[kSuffixSlot] = {};
    std::size_t m_suffixLength = 0;
    double m_y = 0;
};

// The characters of one spark's three lines at most, line ends left out, for `sparks` sparks
// of a grid `columns` x `rows` at `resolution` and `burn`.
std::uint64_t SparkCharacters(std::int32_t columns, std::int32_t rows, std::int32_t resolution,
                              std::int64_t sparks, std::int32_t burn, int precision);

// The longest line end a block of lines may carry.
inline constexpr std::size_t kLineEndMax = 8;

// The lines of grid rows written into one block of lines, each followed by the pane's line end
// (at most kLineEndMax bytes), the moves taken on a clock as they are written.
class BlockWriter {
public:
    // A block holds this much more than its lines: its last line is written with whole-slot
    // copies and FormatFixed's full buffer, and each line end as kLineEndMax bytes (more than
    // SparkLines::kLineRoom + kLineEndMax, and part of the memory a run counts).
    static constexpr std::size_t kSlack =
        ColumnWords::kSlot + (1 + kFormatFixedMax + 6) + kFormatFixedMax + kLineEndMax;
    static_assert(kSlack >= SparkLines::kLineRoom + kLineEndMax);

    // For the grid's `sparks` sparks in `words`; the columns' values kept where the moves go on
    // a clock (`clocked`).
    BlockWriter(const Grid& grid, const SparkWords& words, std::int64_t sparks,
                std::string_view lineEnd, bool clocked);

    // What a spark's lines take at most, their line ends included.
    static std::size_t sparkBytes(const Grid& grid, const SparkWords& words, std::int64_t sparks,
                                  std::string_view lineEnd) {
        return SparkCharacters(grid.map.width(), grid.map.height(), words.resolution, sparks,
                               words.burn, words.precision) +
               3 * lineEnd.size();
    }

    // The burn the levels go down by, millionths of a millimetre a spark.
    std::int32_t burn() const { return m_words.burn; }

    // The block for `sparks` sparks: room for them at their longest.
    LineBlock block(std::int64_t sparks) const {
        return {std::make_unique_for_overwrite<char[]>(blockBytes(sparks, m_sparkBytes)), 0};
    }
    // What that block takes, for sparks of at most `sparkBytes` each (sparkBytes()).
    static std::size_t blockBytes(std::int64_t sparks, std::size_t sparkBytes) {
        return static_cast<std::size_t>(sparks) * sparkBytes + kSlack;
    }

    // Writes the lines of rows [first, last), which hold `sparks` sparks, into `block`, the
    // level going on from `level`; returns the level after them.
    template <class Clock>
    double write(std::int32_t first, std::int32_t last, std::int64_t sparks, LineBlock& block,
                 double level, Clock& clock) const {
        SparkLines lines(m_columns, m_map.height(), m_words, level);
        const auto endLine = [this](char*, char* out) {
            std::memcpy(out, m_lineEnd, kLineEndMax);
            return out + m_lineEndLength;
        };
        char* out = block.text.get();
        const std::int32_t columns = m_map.width();
        for (std::int32_t j = first; j < last; ++j) {
            const std::uint8_t* points = m_map.rowPoints(j);
            std::int32_t k = NextSet(points, 0, columns);
            if (k >= columns) continue;
            lines.startRow(j);
            for (; k < columns; k = NextSet(points, k + 1, columns))
                out = lines.write(out, k, clock, endLine);
        }
        block.size = static_cast<std::size_t>(out - block.text.get());
        assert(block.size <= static_cast<std::size_t>(sparks) * m_sparkBytes);
        (void)sparks;
        return lines.level();
    }

private:
    const TSparkMap& m_map;
    const ColumnWords m_columns;
    SparkWords m_words;
    char m_lineEnd[kLineEndMax] = {};
    std::size_t m_lineEndLength;
    std::size_t m_sparkBytes;
};

}  // namespace sparkburn
