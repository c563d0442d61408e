#include "emission.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "allocationslack.h"
#include "bandhandover.h"
#include "formatfixed.h"
#include "workers.h"
#include "zword.h"

namespace sparkburn {

namespace {

using namespace std::string_view_literals;

// FormatFixed with precision 5 writes at most 12 characters: "-d.ddddE" and a 4-digit exponent.
// With the full precision, at most 23 in the fixed form (a sign, 18 digits, the point and three
// decimals) and 25 in the scientific form ("-d." and 17 digits, "E", 4 digits), which no
// coordinate a run can reach takes.
constexpr std::size_t kCoordinateMax = 12;
constexpr std::size_t kFullCoordinateMax = 25;
constexpr std::size_t coordinateMax(int precision) {
    return precision == kWindowPrecision ? kCoordinateMax : kFullCoordinateMax;
}

// The start of every move line of one column, "G1 X<k / Resolution> ", fixed for the run.
struct ColumnPrefixes {
    static constexpr std::size_t kSlot = 24;  // "G1 X" + coordinate + " " fits with room
    std::vector<char> texts;
    std::vector<std::uint8_t> lengths;
    std::vector<double> values;  // each X word's value, for a clock

    ColumnPrefixes(std::int32_t columns, std::int32_t resolution, bool withValues, int precision)
        : texts(static_cast<std::size_t>(columns) * kSlot),
          lengths(columns),
          values(withValues ? static_cast<std::size_t>(columns) : 0) {
        for (std::int32_t k = 0; k < columns; ++k) {
            char x[kFormatFixedMax];
            const std::size_t xLength =
                FormatFixed(x, static_cast<long double>(k) / resolution, precision, 2);
            // k / resolution < 2^31: at most 13 characters in the full form
            assert(xLength <= coordinateMax(precision) && 4 + xLength + 1 <= kSlot);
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
                           std::int32_t resolution, int precision) {
    // Both quotients in extended precision, then their difference, never (rows - j) / resolution.
    const long double y =
        static_cast<long double>(rows) / resolution - static_cast<long double>(row) / resolution;
    out[0] = 'Y';
    const std::size_t length = 1 + FormatFixed(out + 1, y, precision, 2);
    assert(length <= 1 + coordinateMax(precision));
    std::memcpy(out + length, " F4800", 6);
    assert(length + 6 <= kRowSuffixSlot);
    return length + 6;
}

// "G1 Z<level> F100", the level with three decimals; the move on `clock` if given.
std::string_view zLine(char* buffer, long double level, MachineClock* clock, int precision) {
    std::memcpy(buffer, "G1 Z", 4);
    const std::size_t zLength = FormatFixed(buffer + 4, level, precision, 3);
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
// with the value; from 99999 on (10^17 in the full form) the text may be scientific, and
// coordinateMax bounds every form.
std::uint64_t coordinateLength(long double largest, int precision, int decimals) {
    if (largest >= (precision == kWindowPrecision ? 99999.0L : 1e17L))
        return coordinateMax(precision);
    char text[kFormatFixedMax];
    return FormatFixed(text, largest, precision, decimals);
}

// The length of the longest Z number of `sparks` sparks at `burn`: every level lies within
// |burn| millionths a spark of the first, but for the rounding of each step (below 2^-52 of the
// level), and a lift 0.5 above it; a sign in front.
std::uint64_t zNumberLength(std::int64_t sparks, std::int32_t burn, int precision) {
    const auto count = static_cast<long double>(sparks);
    const long double step = std::fabs(static_cast<long double>(burn)) / 1000000;
    const long double reach = (kHeaderZLevel + 0.5L + count * step) * (1 + count * 0x1p-50L);
    return std::min<std::uint64_t>(coordinateMax(precision),
                                   1 + coordinateLength(reach + 0.001L, precision, 3));
}

// The characters of one spark's three lines at most, line ends left out, of `sparks` sparks.
std::uint64_t sparkCharacters(std::int32_t columns, std::int32_t rows, std::int32_t resolution,
                              std::int64_t sparks, std::int32_t burn, int precision) {
    const auto width = static_cast<long double>(columns) / resolution;
    const auto height = static_cast<long double>(rows) / resolution;
    const std::uint64_t x = coordinateLength(width, precision, 2);
    const std::uint64_t y = coordinateLength(height, precision, 2);
    const std::uint64_t move = 4 + x + 2 + y + 6;                            // "G1 X.. Y.. F4800"
    const std::uint64_t z = 4 + zNumberLength(sparks, burn, precision) + 5;  // "G1 Z.. F100"
    return move + 2 * z;
}

// A band's block holds this much more than its lines: its last line is written with whole-slot
// copies and FormatFixed's full buffer, and each line end as eight bytes.
constexpr std::size_t kBandSlack = ColumnPrefixes::kSlot + kRowSuffixSlot + kFormatFixedMax + 8;
constexpr std::size_t kLineEndMax = 8;
// Without threads, a band is cut off once its block would pass this: large blocks, so that the
// room a block keeps for its lines at their longest leaves few pages touched in vain.
constexpr std::uint64_t kSerialBandBytes = std::uint64_t(64) << 20;
// For a pane that passes its blocks on, a band's block is let go before the next is written:
// smaller, so that little of the program is held at once.
constexpr std::uint64_t kPassedBandBytes = std::uint64_t(4) << 20;
// The same on threads, where a few bands per thread are written at once.
constexpr std::uint64_t kPassedThreadBandBytes = std::uint64_t(1) << 20;

// Whether emission writes bands of rows into blocks of lines rather than line by line.
bool writesBands(const RunOutputs& outputs) {
    if (outputs.pane.lineEnd().size() > kLineEndMax) return false;
    return outputs.parallel() != nullptr || (outputs.pane.keepsBlocks() && outputs.events.idle());
}

// How many bands the rows are split into: a few per thread, so that uneven rows even out, and
// for a pane that passes its blocks on at least as many as keep each near
// kPassedThreadBandBytes; without threads, as many as keep each block near kSerialBandBytes
// (kPassedBandBytes).
std::int64_t bandCount(std::int64_t sparks, std::int32_t rows, std::uint64_t sparkBytes,
                       const RunOutputs& outputs) {
    if (rows <= 0) return 0;
    const Workers* workers = outputs.parallel();
    const bool passes = outputs.pane.passesBlocksOn();
    const std::uint64_t bandBytes = workers ? (passes ? kPassedThreadBandBytes : 0)
                                            : (passes ? kPassedBandBytes : kSerialBandBytes);
    const std::int64_t bySize =
        bandBytes == 0 ? 0 : sparks / std::max<std::int64_t>(bandBytes / sparkBytes, 1) + 1;
    const std::int64_t count =
        workers ? std::max(4 * std::int64_t{workers->jobs()}, bySize) : bySize;
    return std::min<std::int64_t>(count, rows);
}

// No clock: the clock calls of the band writer compile away.
struct NoClock {
    void setFeed(double) {}
    void moveXYTo(double, double) {}
    void moveZTo(double) {}
};
template <class Clock>
constexpr bool kClocked = !std::is_same_v<Clock, NoClock>;

// A run of grid rows, its sparks, and the Z level it starts from.
struct Band {
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;  // past the last
    std::int64_t sparks = 0;
    double level = kHeaderZLevel;
};

// `count` bands of consecutive rows with about as many sparks each, none without rows.
std::vector<Band> formBands(const std::vector<std::int64_t>& counts, std::int64_t count) {
    std::int64_t total = 0;
    for (const std::int64_t c : counts) total += c;
    const auto rows = static_cast<std::int32_t>(counts.size());
    std::vector<Band> bands;
    bands.reserve(static_cast<std::size_t>(count));
    std::int32_t row = 0;
    std::int64_t before = 0;
    for (std::int64_t b = 0; b < count && row < rows; ++b) {
        const std::int64_t until = b + 1 == count ? total : PartOf(total, count, b).last;
        Band band{row, row, 0, kHeaderZLevel};
        while (row < rows && (b + 1 == count || before + band.sparks < until))
            band.sparks += counts[static_cast<std::size_t>(row++)];
        band.lastRow = row;
        if (band.lastRow == band.firstRow) continue;
        before += band.sparks;
        bands.push_back(band);
    }
    return bands;
}

// Sets the level each band starts from, band after band: the chain of levels followed spark by
// spark, the only order that gives the program's levels; each band may start once its level is.
void followLevels(std::vector<Band>& bands, std::int32_t burn, BandHandOver& handOver) {
    const long double step = PlungeWriter::Step(burn);
    double level = kHeaderZLevel;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        bands[b].level = level;
        handOver.levelsKnown(b + 1);
        if (step != 0)
            for (std::int64_t i = 0; i < bands[b].sparks; ++i)
                level = PlungeWriter::Lowered(level, step);
    }
}

// The three lines of every spark of a band of rows, each followed by the pane's line end,
// written into one block, the moves taken on a clock as they are written.
class BandWriter {
public:
    BandWriter(const Grid& grid, std::int32_t resolution, std::int32_t burn, std::int64_t sparks,
               std::string_view lineEnd, bool clocked, int precision)
        : m_map(grid.map),
          m_prefixes(grid.map.height() > 0 ? grid.map.width() : 0, resolution, clocked, precision),
          m_resolution(resolution),
          m_precision(precision),
          m_step(PlungeWriter::Step(burn)),
          m_lineEndLength(lineEnd.size()),
          m_sparkBytes(sparkBytes(grid, resolution, sparks, burn, lineEnd, precision)) {
        std::copy(lineEnd.begin(), lineEnd.end(), m_lineEnd);
    }

    // What a spark's lines take at most, their line ends included.
    static std::size_t sparkBytes(const Grid& grid, std::int32_t resolution, std::int64_t sparks,
                                  std::int32_t burn, std::string_view lineEnd, int precision) {
        return sparkCharacters(grid.map.width(), grid.map.height(), resolution, sparks, burn,
                               precision) +
               3 * lineEnd.size();
    }

    // The block of a band of `sparks` sparks: room for them at their longest.
    LineBlock block(std::int64_t sparks) const {
        const std::size_t bytes = static_cast<std::size_t>(sparks) * m_sparkBytes + kBandSlack;
        return {std::make_unique_for_overwrite<char[]>(bytes), 0};
    }

    // Writes the band's lines into `block`, the level going on from `level`.
    template <class Clock>
    void write(const Band& band, LineBlock& block, double& level, Clock& clock) const {
        char* out = block.text.get();
        ZWords words{ZWord(m_precision), ZWord(m_precision)};
        for (std::int32_t j = band.firstRow; j < band.lastRow; ++j)
            out = writeRow(out, j, level, words, clock);
        block.size = static_cast<std::size_t>(out - block.text.get());
        assert(block.size <= static_cast<std::size_t>(band.sparks) * m_sparkBytes);
    }

private:
    struct ZWords {
        ZWord plunge;
        ZWord lift;
    };

    template <class Clock>
    char* writeRow(char* out, std::int32_t j, double& level, ZWords& words, Clock& clock) const {
        const std::int32_t columns = m_map.width();
        const std::uint8_t* points = m_map.rowPoints(j);
        std::int32_t k = nextSet(points, 0, columns);
        if (k >= columns) return out;
        char suffix[kRowSuffixSlot];
        const std::size_t suffixLength =
            writeRowSuffix(suffix, j, m_map.height(), m_resolution, m_precision);
        double y = 0;
        if constexpr (kClocked<Clock>) y = WordValue(suffix + 1, suffixLength - 1 - 6);
        for (; k < columns; k = nextSet(points, k + 1, columns)) {
            // Whole slots are copied: fixed-size copies compile to a few moves.
            const std::size_t prefixLength = m_prefixes.lengths[k];
            std::memcpy(out, m_prefixes.text(k), ColumnPrefixes::kSlot);
            std::memcpy(out + prefixLength, suffix, kRowSuffixSlot);
            out = endLine(out + prefixLength + suffixLength);
            if constexpr (kClocked<Clock>) {
                clock.setFeed(4800);
                clock.moveXYTo(m_prefixes.values[k], y);
            }
            // As PlungeWriter::write: the level kept as a double, the lift not kept.
            level = PlungeWriter::Lowered(level, m_step);
            out = writeZ(out, level, words.plunge, clock);
            out = writeZ(out, static_cast<long double>(level) + 0.5L, words.lift, clock);
        }
        return out;
    }

    template <class Clock>
    char* writeZ(char* out, long double level, ZWord& word, Clock& clock) const {
        std::memcpy(out, "G1 Z", 4);
        double value = 0;
        const std::size_t zLength = word.write(out + 4, level, value);
        if constexpr (kClocked<Clock>) {
            clock.setFeed(100);
            clock.moveZTo(value);
        }
        std::memcpy(out + 4 + zLength, " F100", 5);
        return endLine(out + 4 + zLength + 5);
    }

    char* endLine(char* out) const {
        std::memcpy(out, m_lineEnd, kLineEndMax);
        return out + m_lineEndLength;
    }

    const TSparkMap& m_map;
    const ColumnPrefixes m_prefixes;
    std::int32_t m_resolution;
    int m_precision;
    long double m_step;
    char m_lineEnd[kLineEndMax] = {};
    std::size_t m_lineEndLength;
    std::size_t m_sparkBytes;
};

// The discs of the sparks of rows [first, last), in the order of their lines.
void drawDiscs(const Grid& grid, std::int32_t first, std::int32_t last, std::int32_t radius,
               PreviewCanvas& preview) {
    const TSparkMap& map = grid.map;
    const PixelTable& pixelOf = grid.pixelOf;
    const std::int32_t columns = map.width();
    for (std::int32_t j = first; j < last; ++j) {
        const std::uint8_t* points = map.rowPoints(j);
        std::int32_t k = nextSet(points, 0, columns);
        if (k >= columns) continue;  // a grid without columns has no pixel table
        const std::int32_t ypx = pixelOf[j];
        for (; k < columns; k = nextSet(points, k + 1, columns)) {
            const std::int32_t xpx = pixelOf[k];
            preview.ellipse(xpx - radius, ypx - radius, xpx + radius, ypx + radius);
        }
    }
}

// The bands written one after another on the calling thread, each given on as it is done.
void emitBandsInTurn(const BandWriter& writer, const std::vector<Band>& bands, const Grid& grid,
                     std::int32_t radius, const RunOutputs& outputs) {
    const bool drawing = outputs.preview.takesDiscs();
    const bool pausing = outputs.pausing();
    const auto total = static_cast<std::int64_t>(bands.size());
    double level = kHeaderZLevel;  // each band goes on from where the one before ended
    for (std::int64_t b = 0; b < total; ++b) {
        const Band& band = bands[static_cast<std::size_t>(b)];
        if (band.sparks > 0) {
            LineBlock block = writer.block(band.sparks);
            NoClock none;
            if (outputs.clock)
                writer.write(band, block, level, *outputs.clock);
            else
                writer.write(band, block, level, none);
            outputs.pane.appendLines(std::move(block));
            if (drawing) drawDiscs(grid, band.firstRow, band.lastRow, radius, outputs.preview);
        }
        if (pausing) outputs.pause(RunStage::Emission, b + 1, total);
    }
}

// The bands written on all threads. Task 0 follows the chain of levels, which each band waits
// for up to its own start; one task draws every disc in order; the others write a band each,
// and the hand-over gives them on in order as they are done, so that their moves' times (and,
// for a pane that passes them on, their blocks) are let go early. Workers hands the tasks out in
// increasing order, so the levels and every band below a waiting one are in hand; a task that
// fails stops the hand-over, so no thread waits for a band that will not come.
void emitBandsAtOnce(const BandWriter& writer, std::vector<Band>& bands, std::int32_t burn,
                     const Grid& grid, std::int32_t radius, const RunOutputs& outputs,
                     Workers& workers) {
    const auto total = static_cast<std::int64_t>(bands.size());
    std::vector<LineBlock> blocks(bands.size());
    std::vector<MoveRecorder> moves(outputs.clock ? bands.size() : 0);
    const bool pausing = outputs.pausing();
    // The discs are one task of their own, drawn in order by one thread while the others write.
    const std::int64_t discTasks = outputs.preview.takesDiscs() ? 1 : 0;
    // For a pane that passes its blocks on, a band starts only within this many of the first
    // not given on, so the text held stays a few bands, however the threads are scheduled.
    const std::size_t ahead =
        outputs.pane.passesBlocksOn() ? static_cast<std::size_t>(workers.jobs()) + 1 : bands.size();
    // Blocks for such a pane are all of the largest band's size, so that each one let go is
    // taken again for the next band its thread writes and the threads' allocators keep no more.
    std::int64_t blockSparks = 0;
    if (outputs.pane.passesBlocksOn())
        for (const Band& band : bands) blockSparks = std::max(blockSparks, band.sparks);
    BandHandOver handOver(bands.size(), ahead, [&](std::size_t b) {
        if (outputs.clock) {
            outputs.clock->replay(moves[b]);
            moves[b] = MoveRecorder();
        }
        if (blocks[b].size > 0) outputs.pane.appendLines(std::move(blocks[b]));
    });
    const auto writeBand = [&](std::size_t b) {
        if (!handOver.waitToStart(b)) return;  // another task failed
        const Band& band = bands[b];
        if (band.sparks > 0) {
            LineBlock& block = blocks[b];
            block = writer.block(std::max(band.sparks, blockSparks));
            double level = band.level;
            if (outputs.clock) {
                MoveRecorder& recorder = moves[b];
                recorder.reserve(3 * static_cast<std::size_t>(band.sparks));
                writer.write(band, block, level, recorder);
            } else {
                NoClock none;
                writer.write(band, block, level, none);
            }
        }
        handOver.markWritten(b);
    };
    const std::int64_t tasks = 1 + discTasks + total;
    workers.forEach(
        tasks,
        [&](std::int64_t task) {
            try {
                if (task == 0) {
                    followLevels(bands, burn, handOver);
                } else if (task <= discTasks) {
                    drawDiscs(grid, 0, grid.map.height(), radius, outputs.preview);
                } else {
                    writeBand(static_cast<std::size_t>(task - 1 - discTasks));
                }
            } catch (...) {
                handOver.stop();
                throw;
            }
        },
        [&](std::int64_t done) {
            try {
                if (pausing) outputs.pause(RunStage::Emission, done, tasks);
            } catch (...) {
                handOver.stop();
                throw;
            }
        });
    assert(handOver.given() == bands.size());
    if (pausing) outputs.pause(RunStage::Emission, tasks, tasks);
}

void emitInBands(const Grid& grid, std::int32_t resolution, std::int32_t burn, std::int32_t radius,
                 const RunOutputs& outputs) {
    Workers* const workers = outputs.parallel();
    const std::vector<std::int64_t> counts = RowSparks(grid.map, workers);
    std::int64_t sparks = 0;
    for (const std::int64_t c : counts) sparks += c;
    const int precision = outputs.programDialect().precision();
    const BandWriter writer(grid, resolution, burn, sparks, outputs.pane.lineEnd(),
                            outputs.clock != nullptr, precision);
    const std::uint64_t sparkBytes =
        BandWriter::sparkBytes(grid, resolution, sparks, burn, outputs.pane.lineEnd(), precision);
    std::vector<Band> bands =
        formBands(counts, bandCount(sparks, grid.map.height(), sparkBytes, outputs));
    if (workers)
        emitBandsAtOnce(writer, bands, burn, grid, radius, outputs, *workers);
    else
        emitBandsInTurn(writer, bands, grid, radius, outputs);
}

// One line at a time to the pane, a pause after every row: the window's run.
void emitLineByLine(const Grid& grid, std::int32_t resolution, std::int32_t burn,
                    std::int32_t radius, const RunOutputs& outputs) {
    const TSparkMap& map = grid.map;
    const PixelTable& pixelOf = grid.pixelOf;
    const std::int32_t columns = map.width(), rows = map.height();
    MachineClock* const clock = outputs.clock;
    const int precision = outputs.programDialect().precision();
    const ColumnPrefixes prefixes(rows > 0 ? columns : 0, resolution, clock != nullptr, precision);
    PlungeWriter plunges(burn, precision);
    char move[ColumnPrefixes::kSlot + kRowSuffixSlot];
    const bool drawing = outputs.preview.takesDiscs();
    for (std::int32_t j = 0; j < rows; ++j) {
        const std::uint8_t* points = map.rowPoints(j);
        std::int32_t k = nextSet(points, 0, columns);
        if (k < columns) {
            char suffix[kRowSuffixSlot];
            const std::size_t suffixLength =
                writeRowSuffix(suffix, j, rows, resolution, precision);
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
                    clock->moveXYTo(prefixes.values[k], y);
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

}  // namespace

std::int64_t CountSparks(const TSparkMap& map, Workers* workers) {
    std::int64_t count = 0;
    for (const std::int64_t sparks : RowSparks(map, workers)) count += sparks;
    return count;
}

std::vector<std::int64_t> RowSparks(const TSparkMap& map, Workers* workers) {
    std::vector<std::int64_t> counts(static_cast<std::size_t>(map.height()));
    const auto countRows = [&](Range range) {
        for (std::int64_t j = range.first; j < range.last; ++j)
            counts[static_cast<std::size_t>(j)] = map.rowSparks(j);
    };
    if (!workers) {
        countRows({0, map.height()});
        return counts;
    }
    const std::int64_t parts = std::min<std::int64_t>(map.height(), 4 * workers->jobs());
    workers->forEach(parts,
                     [&](std::int64_t part) { countRows(PartOf(map.height(), parts, part)); });
    return counts;
}

ProgramSize ProgramSizeFor(const std::vector<std::int64_t>& rowSparks, std::int32_t columns,
                           std::int32_t resolution, std::int32_t burn, const RunOutputs& outputs) {
    const auto rows = static_cast<std::int32_t>(rowSparks.size());
    std::int64_t sparks = 0;
    for (const std::int64_t c : rowSparks) sparks += c;
    const auto count = static_cast<std::uint64_t>(sparks);
    const ProgramDialect& dialect = outputs.programDialect();
    // The count line with a count of 20 digits at most, the closing lines, the end lines.
    std::uint64_t closing = dialect.countLine(0).size() + 19;
    const std::vector<std::string_view> closingTexts = dialect.closingLines();
    const std::uint64_t closingLines = 1 + dialect.endLines().size() + closingTexts.size();
    for (const std::string& line : dialect.endLines()) closing += line.size();
    for (const std::string_view line : closingTexts) closing += line.size();
    const std::uint64_t characters =
        sparkCharacters(columns, rows, resolution, sparks, burn, dialect.precision());
    ProgramSize size{sparks, 3 * count + closingLines, count * characters + closing};
    if (!writesBands(outputs)) return size;
    const std::uint64_t lineEnd = outputs.pane.lineEnd().size();
    const std::uint64_t sparkBytes = characters + 3 * lineEnd;
    // The bands as emission forms them, and the largest block among them.
    const std::vector<Band> bands =
        formBands(rowSparks, bandCount(sparks, rows, sparkBytes, outputs));
    std::int64_t most = 0;
    for (const Band& band : bands) most = std::max(most, band.sparks);
    size.blocks = bands.size();
    size.characters += size.blocks * kBandSlack;
    size.largestBlock = static_cast<std::uint64_t>(most) * sparkBytes + kBandSlack;
    Workers* const workers = outputs.parallel();
    const bool passes = outputs.pane.passesBlocksOn();
    size.blocksAtOnce =
        !passes ? size.blocks
                : std::min<std::uint64_t>(size.blocks, workers ? workers->jobs() + 1 : 1);
    // The sparks of every row and the bands; each block's cost beyond its bytes while it lives,
    // and the bytes of the blocks in emission's hands: those in flight for a pane that passes
    // them on, every block until the pane copies it on threads; with threads, each move's time
    // until the clock takes it (a bit, and at worst the time, its list grown once from half: 12
    // bytes), for the bands in flight.
    size.workBytes = 8 * static_cast<std::uint64_t>(rows) +
                     size.blocks * (sizeof(Band) + sizeof(LineBlock) + sizeof(MoveRecorder)) +
                     size.blocksAtOnce * AllocationSlack(size.largestBlock);
    // Blocks let go may stay with the allocator, which trims its top only past twice the largest
    // chunk it gave back: two blocks more, all of the largest size (see emitBandsAtOnce).
    if (passes) size.workBytes += (size.blocksAtOnce + 2) * size.largestBlock;
    if (workers) {
        const std::uint64_t moves =
            3 * (passes ? size.blocksAtOnce * static_cast<std::uint64_t>(most) : count);
        if (outputs.clock) size.workBytes += moves * 12 + (moves + 63) / 64 * 8;
        if (!outputs.pane.keepsBlocks()) size.workBytes += size.characters + size.lines * lineEnd;
    }
    return size;
}

void WriteHeader(OutputPane& pane, const ProgramDialect& dialect) {
    for (std::string_view line : {"G21"sv, "G90"sv, "G92 X0 Y0 Z10"sv, dialect.headerLift()})
        pane.appendLine(line);
    for (const std::string& line : dialect.startLines()) pane.appendLine(line);
}

void ClockHeader(MachineClock& clock, const ProgramDialect& dialect) {
    clock.setPosition(0, 0, kHeaderZLevel);
    if (dialect.liftHasFeed()) clock.setFeed(100);
    clock.moveZTo(11);
}

void PlungeWriter::write(OutputPane& pane, MachineClock* clock) {
    char text[4 + kFormatFixedMax + 5];
    m_level = Lowered(m_level, m_step);
    pane.appendLine(zLine(text, m_level, clock, m_precision));
    pane.appendLine(zLine(text, static_cast<long double>(m_level) + 0.5L, clock, m_precision));
}

void EmitSparks(const Grid& grid, std::int32_t resolution, std::int32_t burn, std::int32_t radius,
                const RunOutputs& outputs) {
    if (writesBands(outputs))
        emitInBands(grid, resolution, burn, radius, outputs);
    else
        emitLineByLine(grid, resolution, burn, radius, outputs);
}

std::int64_t MarkSparks(const Grid& grid, const RunOutputs& outputs) {
    const TSparkMap& map = grid.map;
    const PixelTable& pixelOf = grid.pixelOf;
    std::int64_t count = 0;
    const std::int32_t columns = map.width();
    const bool drawing = outputs.drawing();
    if (!drawing) {
        count = CountSparks(map, outputs.parallel());
        WriteClosingLines(outputs.pane, count, outputs.programDialect());
        return count;
    }
    for (std::int32_t j = 0; j < map.height(); ++j) {
        const std::uint8_t* points = map.rowPoints(j);
        for (std::int32_t k = nextSet(points, 0, columns); k < columns;
             k = nextSet(points, k + 1, columns)) {
            outputs.preview.setPixel(pixelOf[k], pixelOf[j], kRed);
            ++count;
        }
    }
    WriteClosingLines(outputs.pane, count, outputs.programDialect());
    return count;
}

void WriteClosingLines(OutputPane& pane, std::int64_t count, const ProgramDialect& dialect) {
    for (const std::string& line : dialect.endLines()) pane.appendLine(line);
    pane.appendLine(dialect.countLine(count));
    for (const std::string_view line : dialect.closingLines()) pane.appendLine(line);
}

}  // namespace sparkburn
