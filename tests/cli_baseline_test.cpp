// sparkburn-cli against the plain-way run of tests/reference/baseline.cpp, which shares no code
// with it: its own field reader, Qt's own bitmap reader, one QImage::pixel() per probe, a
// vector<vector<bool>> map and snprintf digits. Both must write the same bytes.

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <sstream>
#include <string>

#include "baseline.h"
#include "clirun.h"
#include "coreapplication.h"

namespace sparkburn {
namespace {

// Each case pairs a picture with four option texts, and one parameterised test feeds both programs
// from it. The command line takes the texts as options and opens the picture by path; the baseline
// takes the same texts and the picture already loaded as a QImage. The run must succeed and the
// baseline's program must not be empty before the two are compared.
struct BaselineCase {
    const char* name;
    const char* picture;  // under the source folder
    // Kept as text, not numbers, so that reading fields such as " 12", "$FF" and "x3" is compared
    // too.
    BaselineTexts texts;
};

// GoogleTest finds this by its name and argument types; without it a failing case would be shown
// as raw bytes.
void PrintTo(const BaselineCase& c, std::ostream* os) { *os << c.name; }

const BaselineCase kCases[] = {
    {"board_defaults_r4", "examples/board.bmp", {"4", "300", "400", "3"}},
    {"board_fine_spot_r3", "examples/board.bmp", {"3", "-7", "100", "2"}},
    {"pads_r25_density4", "tests/data/pads.bmp", {"25", "300", "150", "4"}},
    {"pads_r33_wide_spot", "tests/data/pads.bmp", {"33", "1000", "900", "3"}},
    {"pads_unthinned", "tests/data/pads.bmp", {"10", "300", "400", "0"}},
    {"pads_r1", "tests/data/pads.bmp", {"1", "300", "400", "3"}},
    {"pads_point_spot_density2", "tests/data/pads.bmp", {"16", "0", "0", "2"}},
    {"pads_field_texts", "tests/data/pads.bmp", {" 12", "$FF", "7 ", "x3"}},
    {"all_black_small_spot", "tests/data/all_black.bmp", {"10", "300", "200", "3"}},
    {"all_black_r40", "tests/data/all_black.bmp", {"40", "300", "400", "6"}},
};

class CliBaselineTest : public ::testing::TestWithParam<BaselineCase> {};

TEST_P(CliBaselineTest, SameProgram) {
    const BaselineCase& c = GetParam();
    const QString picture = QStringLiteral(SPARKBURN_SOURCE_DIR "/") + c.picture;
    std::ostringstream out;
    std::ostringstream err;
    const QStringList arguments{"--resolution", QString::fromStdString(c.texts.resolution),
                                "--burn",       QString::fromStdString(c.texts.burn),
                                "--spot",       QString::fromStdString(c.texts.spot),
                                "--density",    QString::fromStdString(c.texts.density),
                                picture};
    ASSERT_EQ(RunCommandLine(arguments, out, err), kExitOk) << err.str();
    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    const std::string expected = BaselineProgram(image, c.texts);
    // Two empty programs would compare equal and prove nothing.
    ASSERT_GT(expected.size(), 0u);
    // A plain comparison, since EXPECT_EQ would print both whole programs on failure.
    if (out.str() != expected) {
        std::size_t at = 0;
        // When one program is a prefix of the other, this stops at the shorter one's end.
        while (at < expected.size() && at < out.str().size() && expected[at] == out.str()[at]) {
            ++at;
        }
        const std::size_t from =
            expected.rfind('\n', at) == std::string::npos ? 0 : expected.rfind('\n', at) + 1;
        FAIL() << "programs differ from byte " << at << "\n-" << expected.substr(from, 60) << "\n+"
               << out.str().substr(from, 60);
    }
}

// Case names become test names, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, CliBaselineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sparkburn
