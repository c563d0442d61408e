// What the sparks leave unburned: the coverage figure of the summary and the --uncovered
// picture, on pictures whose answer is worked out by hand and against the preview, which draws
// the same discs by another path.

#include "coverage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "clirun.h"
#include "coreapplication.h"
#include "nullports.h"
#include "picturesource.h"
#include "workers.h"

namespace sparkburn {
namespace {

constexpr QRgb kWhitePixel = 0xFFFFFFFF;
constexpr QRgb kBlackPixel = 0xFF000000;
constexpr QRgb kUncoveredPixel = 0xFF000000 | kUncovered;
constexpr QRgb kGreenPixel = 0xFF000000 | kGreen;

QImage whitePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kWhitePixel);
    return image;
}

void fillBlack(QImage& image, const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) image.setPixel(x, y, kBlackPixel);
}

std::string lineStartingWith(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) return line;
    return "(no line starting with " + start + ")";
}

int countPixels(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
    return count;
}

class CoverageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Runs sparkburn-cli on `picture` with --uncovered (and --preview when asked); returns the
    // coverage line of the summary.
    std::string run(const QImage& picture, QStringList options, bool preview = false) {
        const QString input = m_dir.filePath("picture.bmp");
        EXPECT_TRUE(picture.save(input, "BMP"));
        options << "--uncovered" << m_dir.filePath("uncovered.png");
        if (preview) options << "--preview" << m_dir.filePath("preview.png");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunCommandLine(options << input, out, err), kExitOk) << err.str();
        uncovered = QImage(m_dir.filePath("uncovered.png")).convertToFormat(QImage::Format_RGB32);
        if (preview)
            this->preview =
                QImage(m_dir.filePath("preview.png")).convertToFormat(QImage::Format_RGB32);
        return lineStartingWith(err.str(), "Covered");
    }

    QTemporaryDir m_dir;
    QImage uncovered;
    QImage preview;
};

// Resolution 24 puts a grid point on every pixel, density 1 keeps every point, spot 340 is a
// radius of 4 pixels: a disc's box runs from centre - 4 to centre + 4, the far edges excluded.
const QStringList kEveryPixelRadius4 = {"--resolution", "24", "--density", "1", "--spot", "340"};

// A 16-pixel black square, columns and rows 4 to 19. The spot fits with its centre 8 to 15, so
// the discs reach from 4 to 18: the square's last column and row (31 pixels) stay, and so do 3
// pixels at each corner that no disc's circle reaches: 43 of 256 pixels.
TEST_F(CoverageTest, SquareWiderThanTheSpotIsCoveredButItsCorners) {
    QImage picture = whitePicture(24, 24);
    fillBlack(picture, QRect(4, 4, 16, 16));
    EXPECT_EQ(run(picture, kEveryPixelRadius4),
              "Covered 83.2 % of the black area (213 of 256 pixels)");
    EXPECT_EQ(countPixels(uncovered, kUncoveredPixel), 43);
    for (const QPoint corner : {QPoint(4, 4), QPoint(18, 4), QPoint(4, 18), QPoint(18, 18)})
        EXPECT_EQ(uncovered.pixel(corner), kUncoveredPixel) << corner.x() << "," << corner.y();
    for (const QPoint inside : {QPoint(5, 5), QPoint(11, 4), QPoint(4, 11), QPoint(18, 11)})
        EXPECT_EQ(uncovered.pixel(inside), kBlackPixel) << inside.x() << "," << inside.y();
    EXPECT_EQ(uncovered.pixel(19, 11), kUncoveredPixel);
    EXPECT_EQ(uncovered.pixel(11, 19), kUncoveredPixel);
    EXPECT_EQ(uncovered.pixel(0, 0), kWhitePixel);
}

// A black line 3 pixels high: the spot, 8 pixels across, fits nowhere, and nothing is covered.
TEST_F(CoverageTest, LineNarrowerThanTheSpotIsNotCovered) {
    QImage picture = whitePicture(30, 12);
    fillBlack(picture, QRect(0, 5, 30, 3));
    EXPECT_EQ(run(picture, kEveryPixelRadius4), "Covered 0.0 % of the black area (0 of 90 pixels)");
    EXPECT_EQ(countPixels(uncovered, kUncoveredPixel), 90);
    EXPECT_EQ(countPixels(uncovered, kWhitePixel), 30 * 12 - 90);
}

TEST_F(CoverageTest, PictureWithoutBlackSaysSo) {
    EXPECT_EQ(run(whitePicture(10, 10), {}), "Covered nothing: the picture has no black area");
    EXPECT_EQ(countPixels(uncovered, kWhitePixel), 100);
}

// Random black rectangles under several spots, resolutions and densities: a black pixel is
// marked uncovered exactly where the preview, painting the same discs, left its green, and
// every other pixel keeps the picture's colour.
TEST_F(CoverageTest, UncoveredIsWhereThePreviewLeftNoDisc) {
    struct Job {
        const char* name;
        QStringList options;
    };
    const Job jobs[] = {
        {"coarse_default_spot", {"--resolution", "10"}},
        {"every_pixel_small_spot", {"--resolution", "24", "--density", "1", "--spot", "100"}},
        {"fine_sparse_big_spot", {"--resolution", "40", "--density", "5", "--spot", "900"}},
        {"even_box", {"--resolution", "17", "--density", "2", "--spot", "254"}},
    };
    std::mt19937 random(11);
    for (const Job& job : jobs) {
        for (int picture = 0; picture < 3; ++picture) {
            SCOPED_TRACE(std::string(job.name) + " picture " + std::to_string(picture));
            QImage source = whitePicture(97, 61);
            for (int i = 0; i < 12; ++i) {
                std::uniform_int_distribution<int> x(0, 90), y(0, 55), side(1, 30);
                fillBlack(source, QRect(x(random), y(random), side(random), side(random))
                                      .intersected(source.rect()));
            }
            const std::string line = run(source, job.options, true);
            int black = 0;
            int covered = 0;
            for (int y = 0; y < source.height(); ++y) {
                for (int x = 0; x < source.width(); ++x) {
                    const QRgb colour = source.pixel(x, y);
                    const bool underDisc = preview.pixel(x, y) != kGreenPixel;
                    const QRgb expected =
                        colour == kBlackPixel && !underDisc ? kUncoveredPixel : colour;
                    ASSERT_EQ(uncovered.pixel(x, y), expected) << "at " << x << "," << y;
                    black += colour == kBlackPixel;
                    covered += colour == kBlackPixel && underDisc;
                }
            }
            std::ostringstream counts;
            counts << "(" << covered << " of " << black << " pixels)";
            EXPECT_NE(line.find(counts.str()), std::string::npos) << line;
        }
    }
}

// Whether pixel (x, y) has its centre inside or on the ellipse inscribed in the box
// [left, left + side) x [top, top + side), worked out straight from the ellipse's equation.
bool insideDisc(std::int64_t x, std::int64_t y, std::int64_t left, std::int64_t top,
                std::int64_t side) {
    const std::int64_t u = x - left, v = y - top;
    if (u < 0 || v < 0 || u >= side || v >= side) return false;
    const std::int64_t du = 2 * u + 1 - side, dv = 2 * v + 1 - side;
    return du * du + dv * dv <= side * side;
}

// Random pictures, spots and discs, the discs in any order and some outside the picture: every
// black pixel is counted, and covered exactly when it lies in some disc; the uncovered picture is
// the picture with the others magenta. The same on the calling thread and over several threads.
TEST(MeasureCoverage, MatchesThePlainDefinitionOnOneAndOnSeveralJobs) {
    std::mt19937 random(2026);
    const auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<std::unique_ptr<Workers>> workers;
    for (const int jobs : {1, 2, 3, 8}) workers.push_back(std::make_unique<Workers>(jobs));
    const int radii[] = {0, 1, 2, 3, 4, 5, 7, 12, 30, 63, 64, 65, 90};
    for (int round = 0; round < 200; ++round) {
        // strips one and two pixels across, and tall ones that several threads share by bands
        const bool tall = round % 7 == 2;
        const int width = round % 7 == 0 ? 1 + round % 2 : uniform(1, tall ? 20 : 90);
        const int height =
            round % 7 == 1 ? 1 + round % 2 : uniform(tall ? 200 : 1, tall ? 600 : 90);
        const int radius =
            radii[tall ? uniform(0, std::size(radii) - 1) : round % std::size(radii)];
        const int side = 2 * radius;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", radius " +
                     std::to_string(radius) + ", round " + std::to_string(round));
        // colours with a high byte that must be ignored
        QImage image(width, height, QImage::Format_RGB32);
        const std::uint32_t colours[] = {kBlack, kBlack, kWhite, kRed, kGreen};
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = colours[uniform(0, 4)] | static_cast<std::uint32_t>(uniform(0, 255))
                                                       << 24;
        }
        const PictureSource picture(Picture{PictureKind::Bitmap, image});
        NullCanvas canvas;
        DiscRecorder discs(canvas);
        const int count = uniform(0, tall ? 10 : 40);  // few, to leave gaps between bands
        for (int d = 0; d < count; ++d) {
            const int left = uniform(-side - 3, width + 2);
            const int top = uniform(-side - 3, height + 2);
            discs.ellipse(left, top, left + side, top + side);
        }

        Coverage expected;
        QImage expectedPicture(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t colour = image.pixel(x, y) & 0xFFFFFF;
                bool covered = false;
                for (const auto& corner : discs.corners())
                    covered = covered || insideDisc(x, y, corner.left, corner.top, side);
                const bool black = colour == kBlack;
                expected.black += black;
                expected.covered += black && covered;
                expectedPicture.setPixel(x, y,
                                         0xFF000000 | (black && !covered ? kUncovered : colour));
            }
        }
        for (Workers* threads : {static_cast<Workers*>(nullptr), workers[0].get(), workers[1].get(),
                                 workers[2].get(), workers[3].get()}) {
            SCOPED_TRACE(threads ? threads->jobs() : 0);
            QImage uncovered = image;
            const Coverage coverage = MeasureCoverage(picture, discs, &uncovered, threads);
            EXPECT_EQ(coverage.black, expected.black);
            EXPECT_EQ(coverage.covered, expected.covered);
            EXPECT_EQ(uncovered, expectedPicture);
            EXPECT_EQ(MeasureCoverage(picture, discs, nullptr, threads).covered, expected.covered);
        }
    }
}

}  // namespace
}  // namespace sparkburn
