/*
 * Checks the G-code lines WriteTestPattern adds to a pane for a view size and a picture. Each test
 * builds a fake picture, calls the writer and compares the pane's lines, most often whole with the
 * header first. The view gives one position per full ten pixels, and a black pixel under a
 * position adds a Z1 and Z2 pair after its move. The last test uses a picture that throws when it
 * is read.
 */
#include "testpattern.h"

#include <gtest/gtest.h>

#include <optional>

#include "fakeports.h"

namespace sparkburn {
namespace {

using Lines = std::vector<std::string>;
const Lines kHeader = {"G21", "G90", "G1 Z2", "G1 X30 Y30"};

Lines WithHeader(const Lines& body) {
    Lines lines = kHeader;
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

fake::Picture WhiteWithBlackAt(int width, int height, std::vector<std::pair<int, int>> black) {
    fake::Picture picture(width, height);
    for (const auto& [x, y] : black) picture.at(x, y) = kBlack;
    return picture;
}

// A position samples the pixel at (5 + 10 * column, 5 + 10 * row): black at (6, 5) or (5, 6) is
// missed, (5, 5) is hit, and in the 30 by 10 view (5, 25) lies under the third row while (25, 5)
// lies under no position.
TEST(WriteTestPattern, WholeOutputs) {
    const struct {
        const char* name;
        int viewWidth, viewHeight;
        fake::Picture picture;
        Lines lines;
    } cases[] = {
        {"NothingBlack", 20, 20, WhiteWithBlackAt(100, 100, {{6, 5}, {5, 6}}),
         WithHeader({"G1 X30.0 Y30.0", "G1 X30.2 Y30.0", "G1 X30.0 Y30.2", "G1 X30.2 Y30.2"})},
        {"BlackAtFirstPosition", 20, 20, WhiteWithBlackAt(100, 100, {{5, 5}}),
         WithHeader({"G1 X30.0 Y30.0", "G1 Z1", "G1 Z2", "G1 X30.2 Y30.0", "G1 X30.0 Y30.2",
                     "G1 X30.2 Y30.2"})},
        // Rows from the view's width, columns from its height; the column sets x.
        {"WideView", 30, 10, WhiteWithBlackAt(100, 100, {{5, 25}, {25, 5}}),
         WithHeader({"G1 X30.0 Y30.0", "G1 X30.0 Y30.2", "G1 X30.0 Y30.4", "G1 Z1", "G1 Z2"})},
        {"BeyondThePictureIsNeverBlack", 20, 20, fake::Picture(10, 10, kBlack),
         WithHeader({"G1 X30.0 Y30.0", "G1 Z1", "G1 Z2", "G1 X30.2 Y30.0", "G1 X30.0 Y30.2",
                     "G1 X30.2 Y30.2"})},
        {"ViewNarrowerThanTen", 9, 446, fake::Picture(100, 100, kBlack), kHeader},
        {"ViewLowerThanTen", 431, 9, fake::Picture(100, 100, kBlack), kHeader},
    };
    for (const auto& c : cases) {
        fake::Pane pane;
        WriteTestPattern(c.viewWidth, c.viewHeight, c.picture, pane);
        EXPECT_EQ(pane.lines, c.lines) << c.name;
    }
}

TEST(WriteTestPattern, DesignedViewEndsAtTheFarCorner) {
    // 431 x 446 pixels: 43 rows of 44 positions, the last at X 30 + 43/5, Y 30 + 42/5.
    fake::Pane pane;
    WriteTestPattern(431, 446, fake::Picture(431, 446), pane);
    ASSERT_EQ(pane.lines.size(), kHeader.size() + 43 * 44);
    EXPECT_EQ(pane.lines.back(), "G1 X38.6 Y38.4");
    // Index 4 + 44 is the first line after a whole row, so X starts again at 30.0 while Y moves on
    // by 0.2.
    EXPECT_EQ(pane.lines[kHeader.size() + 44], "G1 X30.0 Y30.2");
}

TEST(WriteTestPattern, AppendsWithoutClearing) {
    fake::Pane pane;
    pane.lines = {"earlier"};
    // A view of 10 by 20 has one row of two columns, and (15, 5) lies under the second, at X 30.2.
    const fake::Picture picture = WhiteWithBlackAt(20, 20, {{15, 5}});
    WriteTestPattern(10, 20, picture, pane);
    WriteTestPattern(10, 20, picture, pane);
    const Lines once = {"G1 X30.0 Y30.0", "G1 X30.2 Y30.0", "G1 Z1", "G1 Z2"};
    Lines expected = {"earlier"};
    for (int copy = 0; copy < 2; ++copy) {
        expected.insert(expected.end(), kHeader.begin(), kHeader.end());
        expected.insert(expected.end(), once.begin(), once.end());
    }
    EXPECT_EQ(pane.lines, expected);
}

TEST(WriteTestPattern, NotABitmapStopsAndKeepsTheLinesSoFar) {
    fake::Picture icon(50, 50, kBlack);
    icon.notBitmap = true;
    fake::Pane pane;
    // Stays empty if nothing is thrown, so the comparison below fails then too.
    std::optional<std::string> caught;
    try {
        WriteTestPattern(20, 20, icon, pane);
    } catch (const std::runtime_error& error) {
        caught = error.what();
    }
    EXPECT_EQ(caught, "Can only modify an image if it contains a bitmap");
    // The move is written before its pixel is read, so the first one is already in the pane when
    // the read throws.
    EXPECT_EQ(pane.lines, WithHeader({"G1 X30.0 Y30.0"}));
}

}  // namespace
}  // namespace sparkburn
