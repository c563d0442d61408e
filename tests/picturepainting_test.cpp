// Painting the operator's black squares, and the white picture made for them.

#include "picturepainting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "rasterascii.h"

namespace sparkburn {
namespace {

using test::Ascii;
using test::WhiteRaster;

// A square at (x, y) covers columns x-5 to x+4 and rows y-5 to y+4, less what falls outside the
// picture. In this 10 by 8 picture (10, 8) asks for columns 5 to 14 and rows 3 to 12 and gets 5 to
// 9 and 3 to 7, while (-5, 3) ends at column -1 and gets nothing. INT_MIN less 5 and INT_MAX plus
// 4 do not fit an int, so that case also checks the edge sums.
TEST(PaintSquareTest, FillsTenByTenClipped) {
    const struct {
        const char* name;
        int x, y;
        std::vector<std::string> expected;
    } cases[] = {
        {"at the corner",
         0,
         0,
         {"#####.....", "#####.....", "#####.....", "#####.....", "#####.....", "..........",
          "..........", ".........."}},
        {"lower right, right and bottom edges excluded",
         10,
         8,
         {"..........", "..........", "..........", ".....#####", ".....#####", ".....#####",
          ".....#####", ".....#####"}},
        {"far outside", INT_MIN, INT_MAX, std::vector<std::string>(8, "..........")},
        {"just outside", -5, 3, std::vector<std::string>(8, "..........")},
    };
    for (const auto& c : cases) {
        Picture picture = WhitePicture(10, 8);
        PaintSquare(picture, c.x, c.y);
        EXPECT_EQ(Ascii(picture.image), c.expected) << c.name;
    }
}

TEST(PaintSquareTest, WholeSquareInside) {
    Picture picture = WhitePicture(14, 12);
    PaintSquare(picture, 7, 6);
    std::vector<std::string> expected(12, "..............");
    // The centre (7, 6) gives columns 2 to 11 and rows 1 to 10, which leaves a white border to
    // show any spill.
    for (int y = 1; y < 11; ++y) expected[y] = "..##########..";
    EXPECT_EQ(Ascii(picture.image), expected);
}

TEST(PaintSquareTest, EmptyBitmapTakesNothingAndOtherKindsRefuse) {
    Picture empty;
    PaintSquare(empty, 0, 0);
    EXPECT_TRUE(empty.image.isNull());
    for (const PictureKind kind : {PictureKind::Icon, PictureKind::Metafile}) {
        Picture picture{kind, WhiteRaster(10, 10)};
        try {
            PaintSquare(picture, 5, 5);
            // Reached only when PaintSquare returns normally; without it a missing exception would
            // go unnoticed.
            ADD_FAILURE() << "painted a non-bitmap";
        } catch (const NotABitmapError& e) {
            EXPECT_STREQ(e.what(), "Can only modify an image if it contains a bitmap");
        }
        // Row 5 passes through the square's centre, so a partly painted square would show here.
        EXPECT_EQ(Ascii(picture.image)[5], "..........");
    }
}

TEST(WhitePictureTest, SizeAndColour) {
    const Picture picture = WhitePicture(3, 2);
    EXPECT_EQ(picture.kind, PictureKind::Bitmap);
    EXPECT_EQ(picture.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(Ascii(picture.image), (std::vector<std::string>{"...", "..."}));
    // A zero or negative side gives a null image rather than an error.
    EXPECT_TRUE(WhitePicture(0, 5).image.isNull());
    EXPECT_TRUE(WhitePicture(5, -1).image.isNull());
}

}  // namespace
}  // namespace sparkburn
