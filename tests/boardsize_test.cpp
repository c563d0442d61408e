// The board a picture makes: its size in the summary, and the warning for a file that records
// a resolution other than the 600 dpi every picture is taken at.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bitmapresolution.h"
#include "clirun.h"
#include "coreapplication.h"

namespace sparkburn {
namespace {

// A 600 x 300 pixel bitmap (25.4 x 12.7 mm at 600 dpi) with one black square, its header
// recording x and y pixels per metre.
QByteArray BitmapRecording(std::uint32_t xPerMetre, std::uint32_t yPerMetre) {
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(0xFFFFFFFF);
    for (int y = 100; y < 200; ++y)
        for (int x = 100; x < 200; ++x) image.setPixel(x, y, 0xFF000000);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "BMP"));
    // biXPelsPerMeter and biYPelsPerMeter; Qt cannot write 0, which records nothing
    for (int i = 0; i < 4; ++i) {
        bytes[38 + i] = static_cast<char>(xPerMetre >> (8 * i));
        bytes[42 + i] = static_cast<char>(yPerMetre >> (8 * i));
    }
    return bytes;
}

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

class BoardSizeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // `name`: the picture's file name in the folder, as the bytes the system takes
    CliRun run(const QByteArray& bitmap, const std::string& name = "board.bmp") {
        const std::string path = QFile::encodeName(m_dir.path()).toStdString() + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_TRUE(file);
        if (!file) return {};
        EXPECT_EQ(std::fwrite(bitmap.constData(), 1, size_t(bitmap.size()), file),
                  size_t(bitmap.size()));
        std::fclose(file);
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunCommandLine(std::vector<std::string>{path}, out, err);
        return {status, out.str(), err.str()};
    }

    QTemporaryDir m_dir;
};

struct ResolutionCase {
    const char* name;
    std::uint32_t xPerMetre;
    std::uint32_t yPerMetre;
    const char* warning;  // empty: none
};

const ResolutionCase kResolutionCases[] = {
    {"dpi_300", 11811, 11811,
     "sparkburn-cli: warning: the picture records 300 dpi; it is taken as 600 dpi, so the "
     "board will be 25.4 x 12.7 mm, not 50.8 x 25.4 mm\n"},
    {"dpi_1200", 47244, 47244,
     "sparkburn-cli: warning: the picture records 1200 dpi; it is taken as 600 dpi, so the "
     "board will be 25.4 x 12.7 mm, not 12.7 x 6.4 mm\n"},
    {"dpi_600", 23622, 23622, ""},
    {"records_nothing", 0, 0, ""},
    {"within_one_percent", 23500, 23750, ""},  // 596.9 and 603.3 dpi
    {"one_axis_off", 23622, 11811,
     "sparkburn-cli: warning: the picture records 600 x 300 dpi; it is taken as 600 dpi, so the "
     "board will be 25.4 x 12.7 mm, not 25.4 x 25.4 mm\n"},
    {"only_the_other_axis_recorded", 0, 47244,
     "sparkburn-cli: warning: the picture records 0 x 1200 dpi; it is taken as 600 dpi, so the "
     "board will be 25.4 x 12.7 mm, not 25.4 x 6.4 mm\n"},
    // a few pixels per metre is a fraction of a dot per inch, not 0
    {"three_pixels_per_metre", 3, 3,
     "sparkburn-cli: warning: the picture records 0.0762 dpi; it is taken as 600 dpi, so the "
     "board will be 25.4 x 12.7 mm, not 200000.0 x 100000.0 mm\n"},
    {"huge_and_tiny", 30000000, 3,
     "sparkburn-cli: warning: the picture records 762000 x 0.0762 dpi; it is taken as 600 dpi, "
     "so the board will be 25.4 x 12.7 mm, not 0.0 x 100000.0 mm\n"},
    {"below_ten_dpi", 300, 100,
     "sparkburn-cli: warning: the picture records 7.62 x 2.54 dpi; it is taken as 600 dpi, so "
     "the board will be 25.4 x 12.7 mm, not 2000.0 x 3000.0 mm\n"},
};

// The warning is the one line before the summary, and the program is the one a 600 dpi file
// gives.
TEST_F(BoardSizeTest, WarnsOfAResolutionOtherThan600Dpi) {
    const CliRun reference = run(BitmapRecording(23622, 23622));
    ASSERT_EQ(reference.status, kExitOk) << reference.err;
    for (const ResolutionCase& c : kResolutionCases) {
        SCOPED_TRACE(c.name);
        const CliRun result = run(BitmapRecording(c.xPerMetre, c.yPerMetre));
        ASSERT_EQ(result.status, kExitOk) << result.err;
        EXPECT_EQ(result.out, reference.out);
        EXPECT_EQ(result.err, c.warning + reference.err);
    }
}

// The header is read by the bytes of the name, as the picture is.
TEST_F(BoardSizeTest, WarnsForAPictureWhoseNameIsNotUtf8) {
    const CliRun result = run(BitmapRecording(11811, 11811), "board\xff\xfe.bmp");
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.err.rfind("sparkburn-cli: warning: the picture records 300 dpi;", 0), 0u)
        << result.err;
}

TEST_F(BoardSizeTest, SummaryGivesTheBoardAt600Dpi) {
    const CliRun result = run(BitmapRecording(11811, 11811));
    EXPECT_NE(result.err.find("\nBoard 25.4 x 12.7 mm\n"), std::string::npos) << result.err;

    QFile board(QStringLiteral(SPARKBURN_SOURCE_DIR "/examples/board.bmp"));
    ASSERT_TRUE(board.open(QIODevice::ReadOnly));
    const CliRun example = run(board.readAll());
    ASSERT_EQ(example.status, kExitOk) << example.err;
    EXPECT_NE(example.err.find("\nBoard 100.0 x 160.0 mm\n"), std::string::npos) << example.err;
}

// The header forms that hold the fields, and those that do not.
TEST(BitmapResolution, ReadsTheFieldsOfHeadersThatHaveThem) {
    const QByteArray info = BitmapRecording(11811, 47244);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(info.constData());
    const BitmapResolution whole = ReadBitmapResolution(bytes, info.size());
    EXPECT_EQ(whole.xPerMetre, 11811u);
    EXPECT_EQ(whole.yPerMetre, 47244u);

    QByteArray core = info;
    core[14] = 12;  // the OS/2 1.x core header has no resolution
    const BitmapResolution none =
        ReadBitmapResolution(reinterpret_cast<const std::uint8_t*>(core.constData()), core.size());
    EXPECT_EQ(none.xPerMetre, 0u);
    EXPECT_EQ(none.yPerMetre, 0u);

    const BitmapResolution cut = ReadBitmapResolution(bytes, 44);  // y's field cut short
    EXPECT_EQ(cut.xPerMetre, 11811u);
    EXPECT_EQ(cut.yPerMetre, 0u);

    const BitmapResolution notBm = ReadBitmapResolution(bytes + 1, info.size() - 1);
    EXPECT_EQ(notBm.xPerMetre, 0u);
}

}  // namespace
}  // namespace sparkburn
