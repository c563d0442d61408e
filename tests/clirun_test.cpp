// A run of sparkburn-cli in-process through RunCommandLine: small pictures of tests/data in,
// whole programs, summaries and preview pixels out, for every controller and line end.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "acceleratedtime.h"
#include "clitestkit.h"

namespace sparkburn {
namespace {

using namespace test;

TEST_F(CliTest, TwoSparkProgramAndSummary) {
    const CliResult result = run({kData + "two_sparks.bmp"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, kTwoSparks) << DiffOf(kTwoSparks, result.out);
    // Moves: 0.583 mm and 0.1 mm at F4800, Z 11 -> 10 -> 10.5 -> 9.999 -> 10.499 at F100.
    EXPECT_EQ(result.err,
              "Resolution 10, Burn 300, Spot 400, Density 3\n"
              "Grid 5 x 5 points, 2 sparks\n"
              "Board 0.5 x 0.5 mm\n"
              "Covered 44.4 % of the black area (4 of 9 pixels)\n"
              "Reaching white 2 sparks, 37 white pixels burned\n"
              "Z travel: plunges from Z10.000 down to Z9.999: 0.001 mm of electrode feed\n"
              "Machine time about 0:00:02 (1.5 s)\n");
}

// The same moves for every controller; LinuxCNC and Grbl get the header's lift with a feed,
// the count as an ASCII comment, the offset cleared and the program ended, LF line ends.
TEST_F(CliTest, ControllersGetTheSameMovesInTheirOwnForm) {
    const std::string moves =
        "G21\nG90\nG92 X0 Y0 Z10\nG1 Z11 F100\n"
        "G1 X0.30 Y0.50 F4800\nG1 Z10.000 F100\nG1 Z10.500 F100\n"
        "G1 X0.40 Y0.50 F4800\nG1 Z9.999 F100\nG1 Z10.499 F100\n";
    const std::string closing = "(Sparks: 2)\nG92.1\nM2\n";
    const struct {
        const char* controller;
        std::string program;
        const char* time;  // the header's lift is counted where it has a feed: 0.6 s
    } cases[] = {
        {"window", kTwoSparks, "Machine time about 0:00:02 (1.5 s)"},
        {"linuxcnc", moves + closing, "Machine time about 0:00:02 (2.1 s)"},
        {"grbl", moves + closing, "Machine time about 0:00:02 (2.1 s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controller);
        const CliResult result = run({"--controller", c.controller, kData + "two_sparks.bmp"});
        ASSERT_EQ(result.status, kExitOk) << result.err;
        EXPECT_EQ(result.out, c.program) << DiffOf(c.program, result.out);
        EXPECT_EQ(LinesOf(result.err).back(), c.time);
    }
    // --lf asks for LF whatever the controller; theirs are LF already
    EXPECT_EQ(run({"--controller=linuxcnc", "--lf", kData + "two_sparks.bmp"}).out,
              moves + closing);
}

// A board more than a metre wide: its X words from 1000 mm keep one decimal in the window's form.
TEST_F(CliTest, WideBoardsXWordsAreWrittenInFullByTheControllers) {
    QImage wide(24000, 48, QImage::Format_Mono);  // 1016 x 2 mm at 600 dpi
    wide.fill(1);                                 // the palette's second colour, black
    wide.setColor(0, qRgb(255, 255, 255));
    wide.setColor(1, qRgb(0, 0, 0));
    wide.setDotsPerMeterX(23622);
    wide.setDotsPerMeterY(23622);
    ASSERT_TRUE(wide.save(temp("wide.bmp"), "BMP"));
    const QStringList job{"--resolution", "1", "--spot", "10", temp("wide.bmp")};
    const CliResult window = run(job);
    const CliResult grbl = run(QStringList{"--controller", "grbl"} << job);
    ASSERT_EQ(window.status, kExitOk) << window.err;
    ASSERT_EQ(grbl.status, kExitOk) << grbl.err;
    EXPECT_EQ(LinesOf(window.err).front(),
              "sparkburn-cli: warning: X words reach 1015.00 mm and keep fewer than 2 decimals "
              "from ±1000 mm on; --controller linuxcnc or grbl writes them in full");
    EXPECT_EQ(LinesOf(grbl.err).front().rfind("Resolution 1,", 0), 0u);
    EXPECT_NE(grbl.out.find("G1 X1015.00 Y"), std::string::npos);
}

// A second estimate with acceleration: the program's moves, each from rest to rest; the same
// whether the program goes to a file as it is made or is kept until the end; the first
// unchanged.
TEST_F(CliTest, AccelerationGivesASecondEstimate) {
    const MachineLimits limits{100, 3000};
    const auto move = [&](double distance, double feed) {
        return AcceleratedMoveSeconds(distance, feed, limits);
    };
    // two_sparks: 0.583 mm and 0.1 mm at F4800, Z 11 -> 10 -> 10.5 -> 9.999 -> 10.499 at F100
    const double sparks = move(std::hypot(0.3, 0.5), 4800) + move(1, 100) + move(0.5, 100) +
                          move(0.1, 4800) + move(0.501, 100) + move(0.5, 100);
    const double lift = move(1, 100);  // the header's, where it has its feed
    const auto line = [](double seconds) {
        char tenths[32];
        const auto end =
            std::to_chars(tenths, tenths + sizeof tenths, seconds, std::chars_format::fixed, 1).ptr;
        return "Machine time with acceleration 100 mm/s^2, feed at most 3000 mm/min, about 0:00:0" +
               std::to_string(static_cast<int>(std::lround(seconds))) + " (" +
               std::string(tenths, end) + " s)";
    };
    const QStringList limitsGiven{"--acceleration", "100", "--max-feed=3000"};
    const struct {
        QStringList arguments;
        double seconds;
    } cases[] = {
        {QStringList(limitsGiven) << kData + "two_sparks.bmp", sparks},
        {QStringList(limitsGiven) << "--preview" << temp("p.png") << kData + "two_sparks.bmp",
         sparks},
        {QStringList(limitsGiven) << "--output" << temp("a.nc") << kData + "two_sparks.bmp",
         sparks},
        {QStringList(limitsGiven) << "--controller"
                                  << "linuxcnc" << kData + "two_sparks.bmp",
         lift + sparks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliResult result = run(c.arguments);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const std::vector<std::string> lines = LinesOf(result.err);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), line(c.seconds));
        EXPECT_EQ(lines[lines.size() - 2].rfind("Machine time about 0:00:02 (", 0), 0u);
    }
}

// Words past what the window's form keeps: the full fixed form, never scientific, and a
// warning for the window's program that names the profiles that write them whole.
TEST_F(CliTest, DeepLevelsAreWrittenInFullByTheControllers) {
    // 2 sparks at 60.0003 mm a spark: the second plunge at -110.0006, its lift at -109.5006
    const QStringList deep{"--burn", "60000300", kData + "two_sparks.bmp"};
    const CliResult window = run(deep);
    const CliResult linuxcnc = run(QStringList{"--controller", "linuxcnc"} << deep);
    ASSERT_EQ(window.status, kExitOk) << window.err;
    ASSERT_EQ(linuxcnc.status, kExitOk) << linuxcnc.err;
    EXPECT_NE(window.out.find("G1 Z-110.000 F100\r\nG1 Z-109.500 F100\r\n"), std::string::npos)
        << window.out;
    EXPECT_NE(linuxcnc.out.find("G1 Z-110.001 F100\nG1 Z-109.501 F100\n"), std::string::npos)
        << linuxcnc.out;
    EXPECT_EQ(LinesOf(window.err).front(),
              "sparkburn-cli: warning: Z words reach -110.000 mm and keep fewer than 3 decimals "
              "from ±100 mm on; --controller linuxcnc or grbl writes them in full");
    EXPECT_EQ(LinesOf(linuxcnc.err).front(), "Resolution 10, Burn 60000300, Spot 400, Density 3");
    EXPECT_EQ(LineStarting(linuxcnc.err, "Z travel"),
              "Z travel: plunges from Z-50.000 down to Z-110.001: 120.001 mm of electrode feed");

    // 625 sparks, each 2 m above the one before: scientific from the 50th in the window's form
    const QStringList far{"--density", "1", "--burn", "-2000000000", kData + "all_black.bmp"};
    const CliResult scientific = run(far);
    const CliResult grbl = run(QStringList{"--controller", "grbl"} << far);
    ASSERT_EQ(scientific.status, kExitOk) << scientific.err;
    ASSERT_EQ(grbl.status, kExitOk) << grbl.err;
    EXPECT_NE(scientific.out.find("G1 Z1.0001E005 F100\r\n"), std::string::npos);
    EXPECT_EQ(grbl.out.find('E'), std::string::npos);
    EXPECT_NE(grbl.out.find("G1 Z100010.000 F100\nG1 Z100010.500 F100\n"), std::string::npos);
    EXPECT_NE(grbl.out.find("G1 Z1250010.500 F100\n(Sparks: 625)\n"), std::string::npos);
    EXPECT_EQ(LinesOf(scientific.err).front(),
              "sparkburn-cli: warning: Z words reach 1250000.000 mm and turn scientific "
              "(Z1.25E006), which controllers refuse or misread; --controller linuxcnc or grbl "
              "writes them in full");
    EXPECT_EQ(LineStarting(grbl.err, "Z travel"),
              "Z travel: plunges from Z2010.000 up to Z1250010.000: 1250000.000 mm climbed");
}

// A 0-byte bitmap is an empty picture: the header and a count of 0, as in the window.
TEST_F(CliTest, EmptyBitmapGivesHeaderAndZeroCount) {
    WriteBytes(temp("empty.bmp"), "");
    const CliResult result = run({"--lf", temp("empty.bmp")});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "G21\nG90\nG92 X0 Y0 Z10\nG1 Z11\n;Искр: 0\n");
    EXPECT_EQ(LinesOf(result.err).at(1), "Grid 0 x 0 points, 0 sparks");
    EXPECT_EQ(LineStarting(result.err, "Z travel"), "Z travel: no plunges");
}

TEST_F(CliTest, LineEndsCrLfOrLf) {
    const CliResult crlf = run({kData + "pads.bmp"});
    const CliResult lf = run({"--lf", kData + "pads.bmp"});
    ASSERT_EQ(crlf.status, kExitOk) << crlf.err;
    ASSERT_EQ(lf.status, kExitOk) << lf.err;
    ASSERT_GT(crlf.out.size(), 2u);
    EXPECT_EQ(crlf.out.substr(crlf.out.size() - 2), "\r\n");
    for (std::size_t at = crlf.out.find('\n'); at != std::string::npos;
         at = crlf.out.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && crlf.out[at - 1] == '\r') << "bare LF at byte " << at;
    }
    std::string stripped = crlf.out;
    std::erase(stripped, '\r');
    EXPECT_EQ(lf.out, stripped);
    EXPECT_EQ(lf.out.back(), '\n');
}

TEST_F(CliTest, ResolutionFieldChangesTheGrid) {
    const CliResult seven = run({"--resolution", " 7", kData + "pads.bmp"});
    ASSERT_EQ(seven.status, kExitOk) << seven.err;
    // 236 x 177 pixels at 7 points per mm: 69.9 x 52.4 points
    EXPECT_EQ(LinesOf(seven.err).at(1).substr(0, 19), "Grid 70 x 52 points");
}

// All black, 60 x 60, resolution 10, spot 200 (radius 2): sparks on every third grid point
// both ways. Grid point (3, 3) is a spark at pixel (7, 7); its disc covers (6, 6); grid point
// (4, 3), at pixel (9, 7), was a red candidate and is removed by row thinning.
TEST_F(CliTest, PreviewShowsDiscsCentresAndRemovals) {
    const CliResult result =
        run({"--spot", "200", "--preview", temp("p.png"), kData + "all_black.bmp"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    const QImage preview(temp("p.png"));
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.size(), QSize(60, 60));
    struct PixelCase {
        const char* name;
        int x, y;
        QRgb colour;
    };
    const PixelCase pixels[] = {
        {"spark_centre", 7, 7, qRgb(255, 0, 0)},
        {"disc", 6, 6, qRgb(0, 0, 0)},
        {"removed_point", 9, 7, qRgb(0, 128, 0)},
    };
    for (const PixelCase& p : pixels) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(preview.pixel(p.x, p.y) & 0xFFFFFF, p.colour & 0xFFFFFF);
    }
}

}  // namespace
}  // namespace sparkburn
