/*
 * Tests how a picture becomes a map of the grid points where a spot fits. The FitCase table pins
 * SpotFits probe by probe on hand-made pictures; SpotFits then serves as the yardstick for
 * SampleSparkMap, whose map and red preview marks must agree with it on random boards. Another
 * test holds runs with workers against a run without them, and the last ones cover centres beyond
 * the picture, a picture that cannot be read and an empty grid. Sample sets up the grid and the
 * fake ports for the tests that pass no plan.
 */
#include "sampling.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "fakeports.h"
#include "jobparameters.h"
#include "workers.h"

namespace sparkburn {
namespace {

// The cases round both ways: 7 gives 4.95 and so 5, while 3 gives 2.12 and so 2.
TEST(DiagonalProbe, IsRadiusTimesCosQuarterPiRounded) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{7, 5}, {5, 4}, {1, 1}, {0, 0}, {3, 2}};
    for (const auto& [radius, expected] : cases)
        EXPECT_EQ(DiagonalProbe(radius), expected) << radius;
}

// A 200 x 200 picture, white but for its black top-left 100 x 100 pixels.
fake::Picture BlackCorner() {
    fake::Picture picture(200, 200);
    picture.paint(0, 0, 100, 100, kBlack);
    return picture;
}

// The picture is a plain function pointer, so each picture is built inside its own test and not
// while the table is initialised. BlackWithWhiteAt takes its coordinates as template arguments for
// this reason: every instance is then a function without parameters.
struct FitCase {
    const char* name;
    fake::Picture (*picture)();
    std::int32_t x, y, radius;
    bool expected;
};

fake::Picture AllBlack() { return fake::Picture(200, 200, kBlack); }

// Black except one white pixel where the named probe of a spot at (50, 50) with radius 7
// (diagonal 5) lands.
template <int X, int Y>
fake::Picture BlackWithWhiteAt() {
    fake::Picture picture = AllBlack();
    picture.at(X, Y) = kWhite;
    return picture;
}

fake::Picture BlackWithWhiteLastColumn() {
    fake::Picture picture = AllBlack();
    picture.paint(199, 0, 200, 200, kWhite);
    return picture;
}

// One step away from black in the lowest byte, which must already count as not black.
fake::Picture NearlyBlack() { return fake::Picture(200, 200, 0x000001); }
fake::Picture BlackWithHighByte() { return fake::Picture(200, 200, 0xFF000000); }

// Probes lie at the radius along the axes and at 5 pixels each way on the diagonals for radius 7.
// On BlackCorner, x = 92 puts the right probe on column 99, the last black one, and x = 93 puts it
// on 100. The edges differ: a probe landing on column or row 0 is skipped (7 - 7 = 0), whereas one
// on the last column is tested (192 + 7 = 199) and only one past it is skipped (193 + 7 = 200). A
// centre outside the picture never fits.
const FitCase kFitCases[] = {
    {"CornerProbesOnTheLowSideAreNotTested", BlackCorner, 3, 3, 7, true},
    {"RightProbeOnLastBlackColumn", BlackCorner, 92, 50, 7, true},
    {"RightProbeOnFirstWhiteColumn", BlackCorner, 93, 50, 7, false},
    {"WhiteCentre", BlackCorner, 150, 150, 7, false},
    {"AllProbesBlack", AllBlack, 50, 50, 7, true},
    {"LeftProbeWhite", BlackWithWhiteAt<43, 50>, 50, 50, 7, false},
    {"UpProbeWhite", BlackWithWhiteAt<50, 43>, 50, 50, 7, false},
    {"RightProbeWhite", BlackWithWhiteAt<57, 50>, 50, 50, 7, false},
    {"DownProbeWhite", BlackWithWhiteAt<50, 57>, 50, 50, 7, false},
    {"UpLeftProbeWhite", BlackWithWhiteAt<45, 45>, 50, 50, 7, false},
    {"DownLeftProbeWhite", BlackWithWhiteAt<45, 55>, 50, 50, 7, false},
    {"DownRightProbeWhite", BlackWithWhiteAt<55, 55>, 50, 50, 7, false},
    {"UpRightProbeWhite", BlackWithWhiteAt<55, 45>, 50, 50, 7, false},
    {"WhiteBetweenProbesIsNotSeen", BlackWithWhiteAt<52, 51>, 50, 50, 7, true},
    {"LeftProbeOnColumnZeroIsNotTested", BlackWithWhiteAt<0, 50>, 7, 50, 7, true},
    {"LeftProbeOnColumnOneIsTested", BlackWithWhiteAt<1, 50>, 8, 50, 7, false},
    {"UpProbeOnRowZeroIsNotTested", BlackWithWhiteAt<50, 0>, 50, 7, 7, true},
    {"RightProbeOnLastColumnIsTested", BlackWithWhiteLastColumn, 192, 50, 7, false},
    {"RightProbeBeyondLastColumnIsNotTested", BlackWithWhiteLastColumn, 193, 50, 7, true},
    {"RadiusZeroLooksAtTheCentreOnly", BlackWithWhiteAt<51, 50>, 50, 50, 0, true},
    {"RadiusZeroOnWhite", BlackWithWhiteAt<50, 50>, 50, 50, 0, false},
    {"CentreBeyondRightEdge", AllBlack, 200, 50, 0, false},
    {"CentreBeyondBottomEdge", AllBlack, 50, 200, 0, false},
    {"OnlyExactBlackCounts", NearlyBlack, 50, 50, 0, false},
    {"HighByteIsIgnored", BlackWithHighByte, 50, 50, 7, true},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class SpotFitsTest : public testing::TestWithParam<FitCase> {};

TEST_P(SpotFitsTest, Probes) {
    const fake::Picture picture = GetParam().picture();
    EXPECT_EQ(SpotFits(picture, GetParam().x, GetParam().y, GetParam().radius),
              GetParam().expected);
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Spot, SpotFitsTest, testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Sampled {
    Grid grid;
    fake::Canvas canvas;
    fake::Pump pump;
};

// Columns come from the picture's width and rows from its height, and either may be 0. The canvas
// has the picture's size, so preview and picture pixels share coordinates. An exception from
// SampleSparkMap passes through to the caller.
Sampled Sample(const fake::Picture& picture, std::int32_t resolution, std::int32_t radius) {
    const std::int64_t columns = GridWidth(picture.width(), resolution);
    const std::int64_t rows = GridHeight(picture.height(), resolution);
    Sampled out{
        MakeGrid(static_cast<std::int32_t>(columns), static_cast<std::int32_t>(rows), resolution),
        fake::Canvas(picture.width(), picture.height()), fake::Pump()};
    fake::Pane pane;
    SampleSparkMap(picture, radius, out.grid, RunOutputs{out.canvas, pane, out.pump});
    return out;
}

// Black boards with white specks and lines, sampled at resolutions from coarse to so fine that
// centres fall beyond the picture: every point must agree with the pixel-by-pixel SpotFits,
// and the preview must be red exactly at the fitting centres.
TEST(SampleSparkMap, AgreesWithSpotFitsAndMarksFittingCentresRed) {
    // A fixed seed, with the generator's raw output used directly, gives the same boards on each
    // run.
    std::mt19937 random(20261222);
    const struct {
        int width, height;
        std::int32_t resolution, radius;
    } cases[] = {{120, 90, 10, 7}, {61, 77, 7, 5}, {40, 40, 20, 1},
                 {30, 20, 100, 0}, {9, 7, 200, 3}, {50, 50, 1, 12},
                 {80, 60, 13, 30}, {3, 3, 100, 0}, {150, 140, 10, 32},  // rows 64 apart
                 {200, 150, 4, 70}};  // probes more than a word of pixels away
    for (const auto& c : cases) {
        fake::Picture picture(c.width, c.height, kBlack);
        // About one pixel in 23 becomes a speck, either white or a near-black that differs only in
        // its red byte; both must stop a spot.
        for (Rgb& pixel : picture.pixels)
            if (random() % 23 == 0) pixel = random() % 2 ? kWhite : 0x010000;
        picture.paint(c.width / 3, 0, c.width / 3 + 1, c.height, kWhite);

        const Sampled got = Sample(picture, c.resolution, c.radius);
        // A set of pixels, not points: on a fine grid several neighbouring points share one centre
        // pixel.
        std::set<std::pair<int, int>> fitting;
        for (std::int32_t j = 0; j < got.grid.map.height(); ++j)
            for (std::int32_t i = 0; i < got.grid.map.width(); ++i) {
                const int x = static_cast<int>(PixelOf(i, c.resolution));
                const int y = static_cast<int>(PixelOf(j, c.resolution));
                // Centres beyond the picture need no special case, because SpotFits returns false
                // for them and they never enter the set.
                const bool fits = SpotFits(picture, x, y, c.radius);
                ASSERT_EQ(got.grid.map.at(i, j), fits)
                    << c.width << "x" << c.height << " at " << c.resolution << ": point " << i
                    << "," << j;
                if (fits) fitting.insert({x, y});
            }
        // Every preview pixel is compared, so a stray mark fails as surely as a missing one.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(got.canvas.at(x, y), fitting.count({x, y}) ? kRed : kWhite)
                    << "preview pixel " << x << "," << y;
        // The pump is called once per grid row, whatever the row holds.
        EXPECT_EQ(got.pump.calls, got.grid.map.height());
    }
}

// Random boards, strips one and two pixels wide or high among them, sampled on one thread and in
// parts over 2, 3 and 8: the same map, and the same red marks drawn in the same order. Every
// point is written, whatever the map held.
TEST(SampleSparkMap, SeveralJobsSampleAndMarkAsOneDoes) {
    std::mt19937 random(7031);
    for (int trial = 0; trial < 40; ++trial) {
        const int strip = trial % 4;  // 0 and 1: a strip of 1 or 2 pixels across
        const int side = 1 + static_cast<int>(random() % 180);
        const int width = strip == 0 ? 1 + trial % 2 : side;
        const int height = strip == 1 ? 1 + trial % 2 : 1 + static_cast<int>(random() % 180);
        fake::Picture picture(width, height, kBlack);
        for (Rgb& pixel : picture.pixels)
            if (random() % 19 == 0) pixel = kWhite;
        const int across = static_cast<int>(random() % 40);
        picture.paint(across, 0, across + 3, height, kWhite);
        const auto resolution = static_cast<std::int32_t>(1 + random() % 60);
        // About a third of the trials draw a radius up to 89, often larger than the picture; the
        // others stay at 7 or below, where spots have a better chance to fit.
        const auto radius =
            static_cast<std::int32_t>(random() % 3 == 0 ? random() % 90 : random() % 8);
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " at " +
                     std::to_string(resolution) + ", radius " + std::to_string(radius));

        // Samples the same board with the given workers, into a map filled with `held` beforehand.
        // The reference run starts from 0 and the runs with workers from 1, so a point that
        // sampling left unwritten would differ between the two maps.
        const auto run = [&](Workers* workers, std::uint8_t held) {
            const auto columns = static_cast<std::int32_t>(GridWidth(width, resolution));
            const auto rows = static_cast<std::int32_t>(GridHeight(height, resolution));
            fake::CallLog log;
            fake::Canvas canvas(width, height, &log);
            // The log keeps the drawn pixels in order, so comparing logs also compares the order
            // of the marks, which the finished canvas could not show.
            canvas.logPixels = true;
            fake::Pane pane;
            fake::Pump pump;
            RunPlan plan;  // drawn, with no window
            // A plan with a window stays on one thread whatever its workers, so this must be off
            // for the jobs to take effect.
            plan.window = false;
            plan.workers = workers;
            Grid grid = MakeGrid(columns, rows, resolution);
            // Filling from row 0 relies on the rows lying one after another in memory. The product
            // is taken in 64 bits.
            std::fill_n(grid.map.rowPoints(0), std::int64_t{columns} * rows, held);
            SampleSparkMap(picture, radius, grid, RunOutputs{canvas, pane, pump}, plan);
            return std::make_pair(std::move(grid.map), std::move(log));
        };
        const auto one = run(nullptr, 0);
        for (const int jobs : {1, 2, 3, 8}) {
            Workers workers(jobs);
            const auto several = run(&workers, 1);
            EXPECT_TRUE(several.first == one.first) << jobs << " jobs";
            EXPECT_EQ(several.second, one.second) << jobs << " jobs";
        }
    }
}

TEST(SampleSparkMap, FineGridLeavesCentresBeyondThePictureFalse) {
    // 3 pixels at 100 points per mm: 13 columns; from column 11 on the centre is pixel 3.
    const Sampled got = Sample(fake::Picture(3, 3, kBlack), 100, 0);
    ASSERT_EQ(got.grid.map.width(), 13);
    EXPECT_TRUE(got.grid.map.at(10, 10));
    // One coordinate beyond the picture is enough: these two points are outside by column and by
    // row alone.
    EXPECT_FALSE(got.grid.map.at(11, 0));
    EXPECT_FALSE(got.grid.map.at(0, 11));
}

TEST(SampleSparkMap, NotABitmapThrowsAtTheFirstReadAndAnEmptyGridReadsNothing) {
    fake::Picture icon(50, 50, kBlack);
    icon.notBitmap = true;
    // Stays empty if nothing is thrown, so the comparison below fails in that case too.
    std::string message;
    try {
        Sample(icon, 10, 7);
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "Can only modify an image if it contains a bitmap");
    // The failing read is itself counted, and sampling stops there without trying another row.
    EXPECT_EQ(icon.rowReads, 1);

    fake::Picture tiny(5, 5);  // too small for a single grid point at resolution 1
    // Any read of this picture would throw, so returning normally already shows that the empty
    // grid caused none.
    tiny.notBitmap = true;
    const Sampled got = Sample(tiny, 1, 7);
    EXPECT_EQ(got.grid.map.width(), 0);
    EXPECT_EQ(tiny.rowReads, 0);
}

}  // namespace
}  // namespace sparkburn
