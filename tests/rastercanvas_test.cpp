// The preview raster: rectangles, pixels and discs, clipped, on the window's shared raster.

#include "rastercanvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "rasterascii.h"

namespace sparkburn {
namespace {

using test::Ascii;
using test::WhiteRaster;

using test::kBlue;

struct RectCase {
    const char* name;
    int left, top, right, bottom;
    std::vector<std::string> expected;
};

TEST(RasterCanvasTest, FillRectExcludesRightAndBottomAndClips) {
    const RectCase cases[] = {
        {"inside", 1, 1, 3, 2, {"....", ".oo.", "....", "...."}},
        {"whole raster", 0, 0, 4, 4, {"oooo", "oooo", "oooo", "oooo"}},
        {"over left and top", -5, -5, 1, 2, {"o...", "o...", "....", "...."}},
        {"over right and bottom", 3, 2, 100, 100, {"....", "....", "...o", "...o"}},
        {"over every side", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"oooo", "oooo", "oooo", "oooo"}},
        {"empty width", 2, 0, 2, 4, {"....", "....", "....", "...."}},
        {"reversed", 3, 3, 1, 1, {"....", "....", "....", "...."}},
        {"wholly outside", 4, 0, 9, 4, {"....", "....", "....", "...."}},
    };
    for (const RectCase& c : cases) {
        QImage raster = WhiteRaster(4, 4);
        RasterCanvas canvas(raster);
        canvas.setBrush(kGreen);
        canvas.fillRect(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(Ascii(raster), c.expected) << c.name;
        EXPECT_EQ(raster.pixel(0, 0) >> 24, 0xFFu) << c.name;  // stays opaque RGB32
    }
}

TEST(RasterCanvasTest, SetPixelInsideOnlyAndOutsideIgnored) {
    QImage raster = WhiteRaster(3, 2);
    RasterCanvas canvas(raster);
    const int outside[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT_MIN, 0}, {0, INT_MAX}};
    for (const auto& p : outside) canvas.setPixel(p[0], p[1], kRed);
    EXPECT_EQ(Ascii(raster), (std::vector<std::string>{"...", "..."}));
    canvas.setPixel(2, 1, kRed);
    canvas.setPixel(0, 0, kBlue);
    EXPECT_EQ(Ascii(raster), (std::vector<std::string>{"b..", "..r"}));
    EXPECT_EQ(raster.pixel(2, 1), 0xFFFF0000u);
}

struct DiscCase {
    const char* name;
    int radius;
    std::vector<std::string> expected;
};

// The run's disc: box (x - r, y - r) to (x + r, y + r), brush inside, black one-pixel outline.
TEST(RasterCanvasTest, DiscOfRadiusFiveAndSeven) {
    const DiscCase cases[] = {
        {"radius 5",
         5,
         {"............", "....####....", "..##oooo##..", "..#oooooo#..", ".#oooooooo#.",
          ".#oooooooo#.", ".#oooooooo#.", ".#oooooooo#.", "..#oooooo#..", "..##oooo##..",
          "....####....", "............"}},
        {"radius 7",
         7,
         {"................", ".....######.....", "....#oooooo#....", "...#oooooooo#...",
          "..#oooooooooo#..", ".#oooooooooooo#.", ".#oooooooooooo#.", ".#oooooooooooo#.",
          ".#oooooooooooo#.", ".#oooooooooooo#.", ".#oooooooooooo#.", "..#oooooooooo#..",
          "...#oooooooo#...", "....#oooooo#....", ".....######.....", "................"}},
    };
    for (const DiscCase& c : cases) {
        const int centre = c.radius + 1;
        QImage raster = WhiteRaster(2 * centre, 2 * centre);
        RasterCanvas canvas(raster);
        canvas.setBrush(kGreen);
        canvas.ellipse(centre - c.radius, centre - c.radius, centre + c.radius, centre + c.radius);
        EXPECT_EQ(Ascii(raster), c.expected) << c.name;
    }
}

// The rule pixel by pixel: centre inside or on the inscribed ellipse, outline where a
// 4-neighbour is outside the set. Small boxes only (64-bit products).
char ExpectedAt(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                std::int64_t x, std::int64_t y) {
    const std::int64_t w = right - left;
    const std::int64_t h = bottom - top;
    const auto inside = [&](std::int64_t px, std::int64_t py) {
        const std::int64_t u = px - left;
        const std::int64_t v = py - top;
        if (w <= 0 || h <= 0 || u < 0 || v < 0 || u >= w || v >= h) return false;
        const std::int64_t du = 2 * u + 1 - w;
        const std::int64_t dv = 2 * v + 1 - h;
        return du * du * h * h + dv * dv * w * w <= w * w * h * h;
    };
    if (!inside(x, y)) return '.';
    const bool interior =
        inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1);
    return interior ? 'o' : '#';
}

void ExpectMatchesRule(const QImage& raster, std::int64_t left, std::int64_t top,
                       std::int64_t right, std::int64_t bottom, const std::string& name) {
    const std::vector<std::string> got = Ascii(raster);
    for (int y = 0; y < raster.height(); ++y) {
        std::string want;
        for (int x = 0; x < raster.width(); ++x) {
            want += ExpectedAt(left, top, right, bottom, x, y);
        }
        ASSERT_EQ(got[y], want) << name << " row " << y;
    }
}

// Every box size up to 24 x 24, drawn clear of the edges and across each of them, with the span
// cache reused and replaced between sizes.
TEST(RasterCanvasTest, EllipseFollowsTheRuleForEverySmallBoxAndClip) {
    const int offsets[][2] = {{3, 2}, {-7, 5}, {5, -9}, {16, 4}, {4, 14}, {-3, -4}};
    QImage raster = WhiteRaster(30, 28);
    RasterCanvas canvas(raster);
    canvas.setBrush(kGreen);
    for (int w = 0; w <= 24; ++w) {
        for (int h = 0; h <= 24; ++h) {
            for (const auto& o : offsets) {
                raster.fill(0xFFFFFFFFu);
                canvas.ellipse(o[0], o[1], o[0] + w, o[1] + h);
                ExpectMatchesRule(raster, o[0], o[1], o[0] + w, o[1] + h,
                                  std::to_string(w) + "x" + std::to_string(h) + " at " +
                                      std::to_string(o[0]) + "," + std::to_string(o[1]));
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Boxes too big to cache: the visible rows only, and no overflow for the widest int box.
TEST(RasterCanvasTest, EllipseOfHugeBoxes) {
    {
        // the bottom tip of a needle 20 000 pixels tall
        QImage raster = WhiteRaster(12, 40);
        RasterCanvas canvas(raster);
        canvas.setBrush(kGreen);
        canvas.ellipse(1, -19980, 10, 20);
        ExpectMatchesRule(raster, 1, -19980, 10, 20, "needle");
    }
    {
        QImage raster = WhiteRaster(8, 8);
        RasterCanvas canvas(raster);
        canvas.setBrush(kGreen);
        canvas.ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        EXPECT_EQ(Ascii(raster), std::vector<std::string>(8, "oooooooo"));
    }
}

// Clipping changes nothing inside: a disc partly outside a small raster leaves it exactly as
// the same disc leaves that window of a raster large enough to hold it whole.
TEST(RasterCanvasTest, ClippedDiscIsTheWholeDiscCut) {
    const struct {
        const char* name;
        int left, top, right, bottom;
    } cases[] = {
        {"over the left and top", -9, -4, 11, 14},
        {"over the right", 12, 3, 40, 17},
        {"over the bottom", 2, 10, 18, 60},
        {"over every side", -30, -20, 50, 45},
        {"a needle over top and bottom", 5, -70, 9, 90},
    };
    for (const auto& c : cases) {
        constexpr int kMargin = 100;  // holds every box above whole
        QImage whole = WhiteRaster(16 + 2 * kMargin, 16 + 2 * kMargin);
        RasterCanvas wholeCanvas(whole);
        wholeCanvas.setBrush(kGreen);
        wholeCanvas.ellipse(c.left + kMargin, c.top + kMargin, c.right + kMargin,
                            c.bottom + kMargin);
        QImage clipped = WhiteRaster(16, 16);
        RasterCanvas canvas(clipped);
        canvas.setBrush(kGreen);
        canvas.ellipse(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(clipped, whole.copy(kMargin, kMargin, 16, 16)) << c.name;
    }
}

// A disc that covers the whole raster may be left out when the raster is all its brush and
// untouched since; any drawing, another brush, or a write to the raster from outside the canvas
// makes the next one draw again.
TEST(RasterCanvasTest, CoveringDiscsRepaintWhatChangedSinceTheLast) {
    const std::vector<std::string> allGreen(6, "oooooo");
    const std::vector<std::string> allBlack(6, "######");
    const struct {
        const char* name;
        void (*between)(QImage&, RasterCanvas&);
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing", [](QImage&, RasterCanvas&) {}, allGreen},
        {"a pixel", [](QImage&, RasterCanvas& canvas) { canvas.setPixel(2, 3, kRed); }, allGreen},
        {"a fill", [](QImage&, RasterCanvas& canvas) { canvas.fillRect(0, 0, 3, 3); }, allGreen},
        {"another brush", [](QImage&, RasterCanvas& canvas) { canvas.setBrush(kBlack); }, allBlack},
        {"a write from outside", [](QImage& raster, RasterCanvas&) { raster.setPixel(1, 1, 0); },
         allGreen},
        {"a copy shown", [](QImage& raster, RasterCanvas&) { QImage shown = raster; }, allGreen},
    };
    for (const auto& c : cases) {
        QImage raster = WhiteRaster(6, 6);
        RasterCanvas canvas(raster);
        canvas.setBrush(kGreen);
        canvas.ellipse(-1000000, -1000000, 1000006, 1000006);
        c.between(raster, canvas);
        canvas.ellipse(-2000, -3000, 2006, 3006);
        EXPECT_EQ(Ascii(raster), c.expected) << c.name;
    }
    // A disc just too small to cover, after one that covered: its outline crosses the
    // raster's corners and must be drawn.
    QImage raster = WhiteRaster(6, 6);
    RasterCanvas canvas(raster);
    canvas.setBrush(kGreen);
    canvas.ellipse(-100, -100, 106, 106);
    canvas.ellipse(-1, -1, 7, 7);
    ExpectMatchesRule(raster, -1, -1, 7, 7, "corners");
}

// The window may hold a copy of the raster to show it: drawing must not reach that copy.
TEST(RasterCanvasTest, DrawingLeavesASharedCopyAlone) {
    QImage raster = WhiteRaster(12, 12);
    RasterCanvas canvas(raster);
    canvas.setBrush(kGreen);
    canvas.ellipse(1, 1, 11, 11);
    const QImage shown = raster;
    canvas.fillRect(0, 0, 12, 12);
    canvas.setPixel(5, 5, kRed);
    canvas.ellipse(0, 0, 6, 6);
    EXPECT_EQ(Ascii(shown)[0], "............");
    EXPECT_EQ(Ascii(shown)[5], ".#oooooooo#.");
    EXPECT_EQ(Ascii(raster)[5], "o####roooooo");
}

}  // namespace
}  // namespace sparkburn
