// The run's view of the source picture: its rows, its own copy, and pictures without pixels.

#include "picturesource.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "picturepainting.h"
#include "rasterascii.h"

namespace sparkburn {
namespace {

using test::WhiteRaster;

TEST(PictureSourceTest, RowsAreTheBitmapsPixels) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    image.setPixel(1, 0, 0xFF000000u);
    image.setPixel(2, 1, 0xFF123456u);
    const PictureSource source(Picture{PictureKind::Bitmap, image});
    ASSERT_EQ(source.width(), 3);
    ASSERT_EQ(source.height(), 2);
    // The mask drops the high byte, so only the colour is compared, whatever alpha value the row
    // carries.
    EXPECT_EQ(source.row(0)[0] & 0xFFFFFF, kWhite);
    EXPECT_EQ(source.row(0)[1] & 0xFFFFFF, kBlack);
    EXPECT_EQ(source.row(1)[2] & 0xFFFFFF, 0x123456u);
}

TEST(PictureSourceTest, OtherFormatsAreReadAsRgb) {
    QImage image(2, 1, QImage::Format_Indexed8);
    // Entry 0 is black and entry 1 the colour, and the pixels use them in reverse order. A source
    // that handed out the raw indices 1 and 0 as colours would fail on the first pixel.
    image.setColorTable({0xFF000000u, 0xFFABCDEFu});
    image.setPixel(0, 0, 1);
    image.setPixel(1, 0, 0);
    const PictureSource source(Picture{PictureKind::Bitmap, image});
    EXPECT_EQ(source.row(0)[0] & 0xFFFFFF, 0xABCDEFu);
    EXPECT_EQ(source.row(0)[1] & 0xFFFFFF, kBlack);
}

TEST(PictureSourceTest, PaintingTheWindowsPictureDoesNotReachARun) {
    Picture picture = WhitePicture(20, 20);
    const PictureSource source(picture);
    // The pointer is taken before the painting and used after it: the row must stay at the same
    // address and keep its white pixel, although the picture it came from has changed by then.
    const std::uint32_t* row = source.row(10);
    PaintSquare(picture, 10, 10);
    EXPECT_EQ(picture.image.pixel(10, 10) & 0xFFFFFF, kBlack);
    EXPECT_EQ(source.row(10), row);
    EXPECT_EQ(row[10] & 0xFFFFFF, kWhite);
}

TEST(PictureSourceTest, EmptyBitmapHasNoSize) {
    // A default Picture holds a null image, which must read as 0 by 0 instead of failing.
    const PictureSource source(Picture{});
    EXPECT_EQ(source.width(), 0);
    EXPECT_EQ(source.height(), 0);
}

TEST(PictureSourceTest, IconsAndMetafilesHaveASizeButNoPixels) {
    for (const PictureKind kind : {PictureKind::Icon, PictureKind::Metafile}) {
        const PictureSource source(Picture{kind, WhiteRaster(5, 4)});
        EXPECT_EQ(source.width(), 5);
        EXPECT_EQ(source.height(), 4);
        // The kind decides, not the image: the raster here has pixels, yet asking for a row throws
        // while the size is still answered.
        EXPECT_THROW(source.row(0), NotABitmapError);
    }
}

}  // namespace
}  // namespace sparkburn
