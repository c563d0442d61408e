// The one writer of every spark's lines, as the blocks of bands use it (each line followed by
// the pane's line end, the level going on from where the band starts) and as the line-by-line
// way does (each line taken away as it is written).

#include "programtext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sparkburn {
namespace {

using Points = std::vector<std::pair<int, int>>;  // (column, row)

Grid GridWith(int width, int height, std::int32_t resolution, const Points& sparks) {
    Grid grid = MakeGrid(width, height, resolution);
    for (const auto& [column, row] : sparks) grid.map.set(column, row, true);
    return grid;
}

// Rows 1 and 2 of a 5 x 5 grid at resolution 10, burn 300, from the level 9: Y is 0.5 - 0.1
// and 0.5 - 0.2; the plunges 8.9997, 8.9994 and 8.9991 round to three decimals.
TEST(BlockWriter, RowsFromTheirBandsLevelWithTheLineEnd) {
    const Grid grid = GridWith(5, 5, 10, {{3, 1}, {1, 2}, {4, 2}, {2, 3}});
    const SparkWords words{10, 300, kWindowPrecision};
    const BlockWriter writer(grid, words, 4, "\r\n", false);
    LineBlock block = writer.block(3);
    NoClock none;
    const double level = writer.write(1, 3, 3, block, 9.0, none);
    EXPECT_EQ(std::string(block.text.get(), block.size),
              "G1 X0.30 Y0.40 F4800\r\nG1 Z9.000 F100\r\nG1 Z9.500 F100\r\n"
              "G1 X0.10 Y0.30 F4800\r\nG1 Z8.999 F100\r\nG1 Z9.499 F100\r\n"
              "G1 X0.40 Y0.30 F4800\r\nG1 Z8.999 F100\r\nG1 Z9.499 F100\r\n");
    const long double step = PlungeWriter::step(300);
    EXPECT_EQ(level, PlungeWriter::lowered(
                         PlungeWriter::lowered(PlungeWriter::lowered(9.0, step), step), step));
}

// What a clock is told, in order: the feeds and the values of the words as written.
struct Calls {
    std::vector<std::string> calls;
    void add(const char* what, double value) {
        std::string call = what;
        call += std::to_string(value);
        calls.push_back(call);
    }
    void setFeed(double feed) { add("F", feed); }
    void moveXYTo(double x, double y) {
        add("X", x);
        add("Y", y);
    }
    void moveZTo(double z) { add("Z", z); }
};

// A spark line by line: each of its three lines handed over on its own, without a line end,
// written over the one before; the clock takes the moves in the lines' order, each at the value
// of its words (the level 10.0003 is written, and moved to, as 10.000).
TEST(SparkLines, EachLineTakenAwayAsItIsWritten) {
    const ColumnWords columns(5, 10, true, kWindowPrecision);
    SparkLines lines(columns, 5, {10, -300, kWindowPrecision});
    std::vector<std::string> taken;
    char line[SparkLines::kLineRoom];
    Calls clock;
    lines.startRow(1);
    const char* end = lines.write(line, 3, clock, [&](char* start, char* out) {
        taken.emplace_back(start, out);
        return start;
    });
    EXPECT_EQ(end, line);
    const std::vector<std::string> expected = {"G1 X0.30 Y0.40 F4800", "G1 Z10.000 F100",
                                               "G1 Z10.500 F100"};
    EXPECT_EQ(taken, expected);
    const std::vector<std::string> calls = {"F4800.000000", "X0.300000",  "Y0.400000",
                                            "F100.000000",  "Z10.000000", "F100.000000",
                                            "Z10.500000"};
    EXPECT_EQ(clock.calls, calls);
    EXPECT_EQ(lines.level(), PlungeWriter::lowered(kHeaderZLevel, PlungeWriter::step(-300)));
}

}  // namespace
}  // namespace sparkburn
