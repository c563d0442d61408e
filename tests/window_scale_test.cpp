// A screen with two device pixels per logical pixel: pictures stay unscaled (one picture pixel
// per device pixel), clicks paint under the pointer, and the views' sizes are in picture pixels.

#include <QPainter>
#include <QPushButton>

#include "pictureview.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

// Before the application object exists (the test environment makes it later).
const bool kDoubleScale = qputenv("QT_SCALE_FACTOR", "2");

class ScaleTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(kDoubleScale);
        makeForm();
        ASSERT_EQ(m_form->devicePixelRatio(), 2.0);
    }
};

TEST_F(ScaleTest, ClicksPaintUnderThePointerInPicturePixels) {
    EXPECT_EQ(source().size(), QSize(431, 446)) << "logical size as designed";
    EXPECT_EQ(source().pixelSize(), QSize(862, 892));
    clickSource({10, 20});  // device pixel (20, 40)
    QImage expected = WhiteImage(862, 892);
    QPainter(&expected).fillRect(QRect(15, 35, 10, 10), Qt::black);
    EXPECT_EQ(source().picture().image, expected);
}

TEST_F(ScaleTest, PicturesShowUnscaled) {
    QImage board = WhiteImage(40, 40);
    board.setPixel(3, 5, qRgb(0, 0, 0));
    open(writeBitmap(QStringLiteral("dot.bmp"), board));
    const QImage shown = source().grab().toImage();
    ASSERT_EQ(shown.size(), QSize(862, 892));
    EXPECT_EQ(RgbAt(shown, 3, 5), 0x000000u);
    EXPECT_EQ(RgbAt(shown, 2, 5), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(shown, 3, 6), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(shown, 6, 10), 0xFFFFFFu) << "not doubled";
}

TEST_F(ScaleTest, TestPatternCountsTheViewInPicturePixels) {
    child<QPushButton>("Button1").click();
    const QStringList lines = paneLines();
    // 862 / 10 rows of 892 / 10 positions on the white picture the test made
    ASSERT_EQ(lines.size(), 4 + 86 * 89);
    EXPECT_EQ(lines.constLast(), QStringLiteral("G1 X47.6 Y47.0"));
}

}  // namespace
}  // namespace sparkburn::test
