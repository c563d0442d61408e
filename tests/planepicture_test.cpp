// The run's view of the source picture: its black pixels, its own copy, and pictures without
// pixels.

#include "planepicture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "picturepainting.h"
#include "rasterascii.h"

namespace sparkburn {
namespace {

using test::WhiteRaster;

// Only RGB(0,0,0) is black, whatever the high byte; the bits past the width are 0.
TEST(PlanePictureTest, RowsAreTheBitmapsBlackPixels) {
    // A row is packed into 64-bit words, column x at bit x % 64 of word x / 64, so a width of 70
    // needs two words. Column 65 lands on bit 1 of word 1 and column 69 on bit 5 of it. The pixel
    // 0xFF000001 is one step from black and must leave its bit clear.
    QImage image(70, 2, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    image.setPixel(1, 0, 0xFF000000u);
    image.setPixel(2, 0, 0xFF000001u);
    image.setPixel(65, 0, 0x00000000u);
    image.setPixel(69, 1, 0xFF000000u);
    image.setPixel(3, 1, 0xFF123456u);
    const PlanePicture source(Picture{PictureKind::Bitmap, image});
    ASSERT_EQ(source.width(), 70);
    ASSERT_EQ(source.height(), 2);
    EXPECT_EQ(source.blackRow(0)[0], std::uint64_t{1} << 1);
    EXPECT_EQ(source.blackRow(0)[1], std::uint64_t{1} << 1);
    EXPECT_EQ(source.blackRow(1)[0], 0u);
    EXPECT_EQ(source.blackRow(1)[1], std::uint64_t{1} << 5);
}

TEST(PlanePictureTest, OtherFormatsAreReadByTheirColours) {
    QImage image(2, 1, QImage::Format_Indexed8);
    image.setColorTable({0xFF000000u, 0xFFABCDEFu});
    image.setPixel(0, 0, 1);
    image.setPixel(1, 0, 0);
    const PlanePicture source(Picture{PictureKind::Bitmap, image});
    // Column 0 has entry 1, a colour, and column 1 has entry 0, black, so only bit 1 is set. Bits
    // taken from the indices themselves would give 0b01.
    EXPECT_EQ(source.blackRow(0)[0], 0b10u);
}

TEST(PlanePictureTest, PaintingTheWindowsPictureDoesNotReachARun) {
    Picture picture = WhitePicture(20, 20);
    const PlanePicture source(picture);
    PaintSquare(picture, 10, 10);
    EXPECT_EQ(picture.image.pixel(10, 10) & 0xFFFFFF, kBlack);
    EXPECT_EQ(source.blackRow(10)[0], 0u);
    // A second PlanePicture made after the painting sees the black pixel, which shows that the
    // zero above comes from the separate copy and not from a square that missed row 10.
    EXPECT_NE(PlanePicture(picture).blackRow(10)[0] & (std::uint64_t{1} << 10), 0u);
}

TEST(PlanePictureTest, EmptyBitmapHasNoSize) {
    const PlanePicture source(Picture{});
    EXPECT_EQ(source.width(), 0);
    EXPECT_EQ(source.height(), 0);
}

TEST(PlanePictureTest, IconsAndMetafilesHaveASizeButNoPixels) {
    for (const PictureKind kind : {PictureKind::Icon, PictureKind::Metafile}) {
        const PlanePicture source(Picture{kind, WhiteRaster(5, 4)});
        EXPECT_EQ(source.width(), 5);
        EXPECT_EQ(source.height(), 4);
        // The size comes from the raster whatever the kind, but the rows are refused even though
        // this raster has pixels.
        EXPECT_THROW(source.blackRow(0), NotABitmapError);
    }
}

}  // namespace
}  // namespace sparkburn
