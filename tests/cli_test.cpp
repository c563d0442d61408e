// sparkburn-cli end to end, in-process through RunCommandLine: small pictures of tests/data in,
// whole programs, exit statuses, messages, files and preview pixels out.

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "acceleratedtime.h"
#include "clirun.h"
#include "interrupts.h"
#include "coreapplication.h"
#include "outputfiles.h"
#include "testfolders.h"

namespace sparkburn {
namespace {

const QString kData = QStringLiteral(SPARKBURN_SOURCE_DIR "/tests/data/");

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The first differing lines of two programs, as "-expected" and "+actual", for a failure
// message.
std::string diffOf(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> want = linesOf(expected);
    const std::vector<std::string> got = linesOf(actual);
    std::size_t first = 0;
    while (first < want.size() && first < got.size() && want[first] == got[first]) {
        ++first;
    }
    std::ostringstream diff;
    diff << "first difference at line " << first + 1 << " (" << want.size() << " lines expected, "
         << got.size() << " written)\n";
    for (std::size_t i = first; i < first + 6; ++i) {
        if (i < want.size()) diff << "-" << want[i] << "\n";
        if (i < got.size()) diff << "+" << got[i] << "\n";
    }
    return diff.str();
}

// The line of a summary that starts with `start`, or "".
std::string lineStarting(const std::string& text, const std::string& start) {
    for (const std::string& line : linesOf(text))
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

std::string readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll().toStdString();
}

void writeBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    CliResult run(const QStringList& arguments) {
        std::ostringstream out;
        std::ostringstream err;
        CliResult result;
        result.status = RunCommandLine(arguments, out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    QString temp(const QString& name) const { return m_dir.filePath(name); }

    // After a failed commit of a preview and a program over earlier files: the failure names
    // `failing`, both files keep their bytes and no temporary is left.
    void expectEarlierFilesKept(const std::string& message, const QString& failing, int error) {
        EXPECT_EQ(message, "Cannot create file \"" + temp(failing).toStdString() + "\". " +
                               std::strerror(error));
        EXPECT_EQ(readBytes(temp("p.png")), "earlier preview");
        EXPECT_EQ(readBytes(temp("out.nc")), "earlier program");
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"out.nc", "p.png"}));
    }

    QTemporaryDir m_dir;
};

// Resolution 10 over a 12 x 12 picture: GridHeight 5, sparks only at map[3][0] and map[4][0].
const std::string kTwoSparks =
    "G21\r\n"
    "G90\r\n"
    "G92 X0 Y0 Z10\r\n"
    "G1 Z11\r\n"
    "G1 X0.30 Y0.50 F4800\r\n"
    "G1 Z10.000 F100\r\n"
    "G1 Z10.500 F100\r\n"
    "G1 X0.40 Y0.50 F4800\r\n"
    "G1 Z9.999 F100\r\n"
    "G1 Z10.499 F100\r\n"
    ";Искр: 2\r\n";

TEST_F(CliTest, TwoSparkProgramAndSummary) {
    const CliResult result = run({kData + "two_sparks.bmp"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, kTwoSparks) << diffOf(kTwoSparks, result.out);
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
        EXPECT_EQ(result.out, c.program) << diffOf(c.program, result.out);
        EXPECT_EQ(linesOf(result.err).back(), c.time);
    }
    // --lf asks for LF whatever the controller; theirs are LF already
    EXPECT_EQ(run({"--controller=linuxcnc", "--lf", kData + "two_sparks.bmp"}).out, moves + closing);
}

// A board more than a metre wide: its X words from 1000 mm keep one decimal in the window's form.
TEST_F(CliTest, WideBoardsXWordsAreWrittenInFullByTheControllers) {
    QImage wide(24000, 48, QImage::Format_Mono);  // 1016 x 2 mm at 600 dpi
    wide.fill(1);  // the palette's second colour, black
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
    EXPECT_EQ(linesOf(window.err).front(),
              "sparkburn-cli: warning: X words reach 1015.00 mm and keep fewer than 2 decimals "
              "from ±1000 mm on; --controller linuxcnc or grbl writes them in full");
    EXPECT_EQ(linesOf(grbl.err).front().rfind("Resolution 1,", 0), 0u);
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
        {QStringList(limitsGiven) << "--controller" << "linuxcnc" << kData + "two_sparks.bmp",
         lift + sparks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliResult result = run(c.arguments);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const std::vector<std::string> lines = linesOf(result.err);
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
    EXPECT_EQ(linesOf(window.err).front(),
              "sparkburn-cli: warning: Z words reach -110.000 mm and keep fewer than 3 decimals "
              "from ±100 mm on; --controller linuxcnc or grbl writes them in full");
    EXPECT_EQ(linesOf(linuxcnc.err).front(), "Resolution 10, Burn 60000300, Spot 400, Density 3");
    EXPECT_EQ(lineStarting(linuxcnc.err, "Z travel"),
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
    EXPECT_EQ(linesOf(scientific.err).front(),
              "sparkburn-cli: warning: Z words reach 1250000.000 mm and turn scientific "
              "(Z1.25E006), which controllers refuse or misread; --controller linuxcnc or grbl "
              "writes them in full");
    EXPECT_EQ(lineStarting(grbl.err, "Z travel"),
              "Z travel: plunges from Z2010.000 up to Z1250010.000: 1250000.000 mm climbed");
}

// A 0-byte bitmap is an empty picture: the header and a count of 0, as in the window.
TEST_F(CliTest, EmptyBitmapGivesHeaderAndZeroCount) {
    writeBytes(temp("empty.bmp"), "");
    const CliResult result = run({"--lf", temp("empty.bmp")});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "G21\nG90\nG92 X0 Y0 Z10\nG1 Z11\n;Искр: 0\n");
    EXPECT_EQ(linesOf(result.err).at(1), "Grid 0 x 0 points, 0 sparks");
    EXPECT_EQ(lineStarting(result.err, "Z travel"), "Z travel: no plunges");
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

struct FieldCase {
    const char* name;
    QStringList options;
    const char* summary;  // first line of the summary
};

// The option texts go through the window's field rules and show as the fields would.
TEST_F(CliTest, FieldRules) {
    const FieldCase cases[] = {
        {"trailing_blank_is_default",
         {"--resolution", "7 "},
         "Resolution 10, Burn 300, Spot 400, Density 3"},
        {"leading_blank_is_skipped",
         {"--resolution", " 7"},
         "Resolution 7, Burn 300, Spot 400, Density 3"},
        {"hex_and_sign",
         {"--resolution=$10", "--burn", "-300", "--density", "+2"},
         "Resolution 16, Burn -300, Spot 400, Density 2"},
        {"lower_bounds",
         {"--resolution", "0", "--spot", "-4"},
         "Resolution 1, Burn 300, Spot 1, Density 3"},
        {"unparsable_spot_is_600",
         {"--spot", "abc", "--density", "-1"},
         "Resolution 10, Burn 300, Spot 600, Density -1"},
        {"later_option_wins",
         {"--burn", "5", "--burn", "7"},
         "Resolution 10, Burn 7, Spot 400, Density 3"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = run(QStringList(c.options) << kData + "two_sparks.bmp");
        ASSERT_EQ(result.status, kExitOk) << result.err;
        EXPECT_EQ(linesOf(result.err).front(), c.summary);
    }
}

TEST_F(CliTest, ResolutionFieldChangesTheGrid) {
    const CliResult seven = run({"--resolution", " 7", kData + "pads.bmp"});
    ASSERT_EQ(seven.status, kExitOk) << seven.err;
    // 236 x 177 pixels at 7 points per mm: 69.9 x 52.4 points
    EXPECT_EQ(linesOf(seven.err).at(1).substr(0, 19), "Grid 70 x 52 points");
}

struct ErrorCase {
    const char* name;
    QStringList arguments;  // "@" at the start of an argument stands for the temporary folder
    int status;
    const char* message;  // the whole first line of stderr
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CliErrorTest : public CliTest, public ::testing::WithParamInterface<ErrorCase> {
protected:
    QStringList arguments() const {
        QStringList expanded;
        for (QString argument : GetParam().arguments) {
            if (argument.startsWith('@')) argument = temp(argument.mid(1));
            if (argument.startsWith('%')) argument = kData + argument.mid(1);
            expanded << argument;
        }
        return expanded;
    }

    std::string expectedMessage() const {
        return QString::fromUtf8(GetParam().message).replace("@", m_dir.path() + "/").toStdString();
    }

    void SetUp() override {
        CliTest::SetUp();
        writeBytes(temp("short.bmp"), "BM\x01\x02\x03");
        writeBytes(temp("notbm.bmp"), std::string(64, 'x'));
        writeBytes(temp("board.txt"), "G21");
        writeBytes(temp("empty.bmp"), "");
        writeBytes(temp("query.nc"), "M8\r\n(ready?)\r\n");
        writeBytes(temp("long.nc"), "M8\n(" + std::string(79, 'c') + ")\n");
        writeBytes(temp("nul.nc"), std::string("M8\0M3\n", 6));
        writeBytes(temp("start.nc"), "M8\n");
        QDir(m_dir.path()).mkdir("folder.nc");
    }
};

// Nothing on stdout, no output file, the status and the message of the failure.
TEST_P(CliErrorTest, FailsCleanly) {
    const CliResult toStdout = run(arguments());
    EXPECT_EQ(toStdout.status, GetParam().status);
    EXPECT_EQ(toStdout.out, "");
    ASSERT_FALSE(toStdout.err.empty());
    EXPECT_EQ(linesOf(toStdout.err).front(), "sparkburn-cli: " + expectedMessage());

    const CliResult toFile = run(QStringList{"--output", temp("out.nc")} << arguments());
    EXPECT_EQ(toFile.status, GetParam().status);
    EXPECT_EQ(toFile.out, "");
    EXPECT_FALSE(QFile::exists(temp("out.nc")));
}

const ErrorCase kErrorCases[] = {
    {"unknown_option",
     {"--frobnicate", "%two_sparks.bmp"},
     kExitUsage,
     "unrecognized option '--frobnicate'"},
    {"short_option", {"-r", "7", "%two_sparks.bmp"}, kExitUsage, "invalid option '-r'"},
    {"no_picture", {"--lf"}, kExitUsage, "missing PICTURE operand"},
    {"two_pictures",
     {"%two_sparks.bmp", "%pads.bmp"},
     kExitUsage,
     "extra operand '" SPARKBURN_SOURCE_DIR "/tests/data/pads.bmp'"},
    {"value_missing",
     {"%two_sparks.bmp", "--burn"},
     kExitUsage,
     "option '--burn' requires an argument"},
    {"flag_with_value",
     {"--lf=yes", "%two_sparks.bmp"},
     kExitUsage,
     "option '--lf' doesn't allow an argument"},
    {"jobs_zero",
     {"--jobs", "0", "%two_sparks.bmp"},
     kExitUsage,
     "option '--jobs' needs a whole number from 1 to 1024, not '0'"},
    {"jobs_not_a_number",
     {"--jobs=+4", "%two_sparks.bmp"},
     kExitUsage,
     "option '--jobs' needs a whole number from 1 to 1024, not '+4'"},
    {"jobs_too_many",
     {"--jobs", "1025", "%two_sparks.bmp"},
     kExitUsage,
     "option '--jobs' needs a whole number from 1 to 1024, not '1025'"},
    {"empty_preview_name",
     {"--preview=", "%two_sparks.bmp"},
     kExitUsage,
     "option '--preview' needs a file name"},
    {"missing_file",
     {"@absent.bmp"},
     kExitNoPicture,
     "Cannot open file \"@absent.bmp\". No such file or directory"},
    {"unknown_extension", {"@board.txt"}, kExitNoPicture, "Unknown picture file extension (.txt)"},
    {"short_bitmap", {"@short.bmp"}, kExitNoPicture, "Stream read error"},
    {"not_a_bitmap_file", {"@notbm.bmp"}, kExitNoPicture, "Bitmap image is not valid"},
    {"icon", {"%icon.ico"}, kExitNotABitmap, "Can only modify an image if it contains a bitmap"},
    {"metafile",
     {"%frame.emf"},
     kExitNotABitmap,
     "Can only modify an image if it contains a bitmap"},
    {"map_exceeds_memory",
     {"--resolution", "2000000000", "%two_sparks.bmp"},
     kExitSoftware,
     "Out of memory"},
    {"grid_too_large",
     {"--resolution", "1000000000", "%pads.bmp"},
     kExitSoftware,
     "Resolution 1000000000 is too large for this picture"},
    {"preview_of_empty_picture",
     {"--preview", "@p.png", "@empty.bmp"},
     kExitCannotWrite,
     "Cannot create file \"@p.png\". The picture is empty (0 x 0)."},
    {"output_folder_missing",
     {"--output", "@missing/out.nc", "%two_sparks.bmp"},
     kExitCannotWrite,
     "Cannot create file \"@missing/out.nc\". No such file or directory"},
    {"preview_folder_missing",
     {"--preview", "@missing/p.png", "%two_sparks.bmp"},
     kExitCannotWrite,
     "Cannot create file \"@missing/p.png\". No such file or directory"},
    {"empty_uncovered_name",
     {"--uncovered=", "%two_sparks.bmp"},
     kExitUsage,
     "option '--uncovered' needs a file name"},
    {"uncovered_of_empty_picture",
     {"--uncovered", "@u.png", "@empty.bmp"},
     kExitCannotWrite,
     "Cannot create file \"@u.png\". The picture is empty (0 x 0)."},
    {"uncovered_folder_missing",
     {"--uncovered", "@missing/u.png", "%two_sparks.bmp"},
     kExitCannotWrite,
     "Cannot create file \"@missing/u.png\". No such file or directory"},
    {"unknown_plan",
     {"--plan", "hex", "%two_sparks.bmp"},
     kExitUsage,
     "option '--plan' needs 'grid' or 'cover', not 'hex'"},
    {"budget_not_whole",
     {"--plan", "cover", "--max-sparks", "12.5", "%two_sparks.bmp"},
     kExitUsage,
     "option '--max-sparks' needs a whole number from 0 to 9223372036854775807, not '12.5'"},
    {"budget_negative",
     {"--plan", "cover", "--max-sparks", "-1", "%two_sparks.bmp"},
     kExitUsage,
     "option '--max-sparks' needs a whole number from 0 to 9223372036854775807, not '-1'"},
    {"budget_of_the_grid",
     {"--max-sparks", "10", "%two_sparks.bmp"},
     kExitUsage,
     "option '--max-sparks' needs '--plan cover'"},
    {"min_gain_zero",
     {"--plan", "cover", "--min-gain", "0", "%two_sparks.bmp"},
     kExitUsage,
     "option '--min-gain' needs a whole number from 1 to 9223372036854775807, not '0'"},
    {"rest_spot_without_output",
     {"--rest-spot", "200", "%two_sparks.bmp"},
     kExitUsage,
     "option '--rest-spot' needs '--rest-output FILE'"},
    {"rest_output_without_spot",
     {"--rest-output", "@rest.nc", "%two_sparks.bmp"},
     kExitUsage,
     "option '--rest-output' needs '--rest-spot MICROMETRES'"},
    {"rest_spot_as_large",
     {"--spot", "300", "--rest-spot", "300", "--rest-output", "@rest.nc", "%two_sparks.bmp"},
     kExitUsage,
     "option '--rest-spot' needs a spot smaller than the spot of 300 micrometres, not '300'"},
    {"rest_spot_of_a_spot_text_that_is_no_number",
     {"--spot", "abc", "--rest-spot", "700", "--rest-output", "@rest.nc", "%two_sparks.bmp"},
     kExitUsage,
     "option '--rest-spot' needs a spot smaller than the spot of 600 micrometres, not '700'"},
    {"rest_folder_missing",
     {"--plan", "cover", "--rest-spot", "200", "--rest-output", "@missing/rest.nc",
      "%two_sparks.bmp"},
     kExitCannotWrite,
     "Cannot create file \"@missing/rest.nc\". No such file or directory"},
    {"acceleration_zero",
     {"--acceleration", "0", "%two_sparks.bmp"},
     kExitUsage,
     "option '--acceleration' needs a number above 0 (mm/s^2), not '0'"},
    {"acceleration_not_a_number",
     {"--acceleration=fast", "%two_sparks.bmp"},
     kExitUsage,
     "option '--acceleration' needs a number above 0 (mm/s^2), not 'fast'"},
    {"acceleration_negative",
     {"--acceleration", "-10", "%two_sparks.bmp"},
     kExitUsage,
     "option '--acceleration' needs a number above 0 (mm/s^2), not '-10'"},
    {"max_feed_with_exponent",
     {"--acceleration", "10", "--max-feed", "5e2", "%two_sparks.bmp"},
     kExitUsage,
     "option '--max-feed' needs a number above 0 (mm/min), not '5e2'"},
    {"max_feed_alone",
     {"--max-feed", "500", "%two_sparks.bmp"},
     kExitUsage,
     "option '--max-feed' needs '--acceleration'"},
    {"unknown_controller",
     {"--controller", "fanuc", "%two_sparks.bmp"},
     kExitUsage,
     "option '--controller' needs one of window, linuxcnc, grbl, not 'fanuc'"},
    {"empty_start_gcode_name",
     {"--start-gcode=", "%two_sparks.bmp"},
     kExitUsage,
     "option '--start-gcode' needs a file name"},
    {"output_over_the_end_gcode",
     {"--end-gcode", "@start.nc", "--output", "@start.nc", "%two_sparks.bmp"},
     kExitUsage,
     "option '--output' names the --end-gcode file '@start.nc'"},
    {"start_gcode_missing",
     {"--start-gcode", "@absent.nc", "%two_sparks.bmp"},
     kExitNoGcodeFile,
     "Cannot open file \"@absent.nc\". No such file or directory"},
    {"end_gcode_a_folder",
     {"--end-gcode", "@folder.nc", "%two_sparks.bmp"},
     kExitNoGcodeFile,
     "Cannot open file \"@folder.nc\". Is a directory"},
    {"start_gcode_a_device",
     {"--start-gcode", "/dev/zero", "%two_sparks.bmp"},
     kExitNoGcodeFile,
     "Cannot open file \"/dev/zero\". Invalid argument"},
    {"realtime_character_for_grbl",
     {"--controller", "grbl", "--start-gcode", "@query.nc", "%two_sparks.bmp"},
     kExitLineRefused,
     "The --start-gcode file \"@query.nc\", line 2: '?', which Grbl takes as a command "
     "wherever it comes (--controller grbl)"},
    {"long_line_for_grbl",
     {"--controller", "grbl", "--end-gcode", "@long.nc", "%two_sparks.bmp"},
     kExitLineRefused,
     "The --end-gcode file \"@long.nc\", line 2: more than 80 characters (--controller grbl)"},
    {"control_character_for_any",
     {"--start-gcode", "@nul.nc", "%two_sparks.bmp"},
     kExitLineRefused,
     "The --start-gcode file \"@nul.nc\", line 1: a control character (--controller window)"},
    {"output_device_full",
     {"--output", "/dev/full", "%two_sparks.bmp"},
     kExitCannotWrite,
     "Cannot create file \"/dev/full\". No space left on device"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, CliErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream that refuses every byte, as a closed or full standard output does.
class RefusingBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Standard output that fails, closed or full, is a write error, and the preview prepared
// beside it is not committed.
TEST_F(CliTest, StandardOutputThatFailsIsAWriteError) {
    RefusingBuffer refusing;
    std::ostream refusingStream(&refusing);
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    struct Case {
        const char* name;
        std::ostream* out;
        const char* message;
    };
    const Case cases[] = {
        {"refusing_stream", &refusingStream, "sparkburn-cli: Cannot write to standard output"},
        {"dev_full", &full,
         "sparkburn-cli: Cannot write to standard output. No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(temp("p.png"), "earlier preview");
        std::ostringstream err;
        EXPECT_EQ(
            RunCommandLine({"--preview", temp("p.png"), kData + "two_sparks.bmp"}, *c.out, err),
            kExitCannotWrite);
        EXPECT_EQ(linesOf(err.str()), std::vector<std::string>{c.message});
        EXPECT_EQ(readBytes(temp("p.png")), "earlier preview");
    }
}

// What the failing calls do: this many writes, flushes and renames pass, then each fails with
// errno.
int g_writesLeft = 0;
int g_syncsLeft = 0;
int g_renamesLeft = 0;
int g_error = 0;

ssize_t failingWrite(int fd, const void* data, size_t size) {
    if (g_writesLeft-- > 0) return ::write(fd, data, size);
    errno = g_error;
    return -1;
}

int failingSync(int fd) {
    if (g_syncsLeft-- > 0) return ::fsync(fd);
    errno = g_error;
    return -1;
}

int failingRename(const char* from, const char* to) {
    if (g_renamesLeft-- > 0) return ::rename(from, to);
    errno = g_error;
    return -1;
}

// A file system without hard links, whose swaps of two names fail after this many.
int g_exchangesLeft = 0;

int refusedLink(const char*, const char*) {
    errno = EPERM;
    return -1;
}

int failingExchange(const char* a, const char* b) {
    if (g_exchangesLeft-- > 0) return ExchangeNames(a, b);
    errno = g_error;
    return -1;
}

// Both files are prepared before either is committed: whichever fails, both keep their old
// bytes.
TEST_F(CliTest, OutputsAreCommittedAllOrNothing) {
    struct Case {
        const char* name;
        int writesLeft;
        int syncsLeft;
        int renamesLeft;
        int error;
        const char* failing;
        bool linksRefused = false;  // then the old file is kept by a swap of names
        int exchangesLeft = 9;
    };
    const Case cases[] = {
        {"preview_write", 0, 9, 9, ENOSPC, "p.png"},
        {"program_write", 1, 9, 9, ENOSPC, "out.nc"},
        {"program_flush", 9, 1, 9, EIO, "out.nc"},
        {"program_rename_after_the_preview_was_renamed", 9, 9, 1, EBUSY, "out.nc"},
        {"program_swap_after_the_preview_was_swapped_without_links", 9, 9, 9, EBUSY, "out.nc",
         true, 1},
    };
    const std::string program = "G21\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(temp("p.png"), "earlier preview");
        writeBytes(temp("out.nc"), "earlier program");
        g_writesLeft = c.writesLeft;
        g_syncsLeft = c.syncsLeft;
        g_renamesLeft = c.renamesLeft;
        g_exchangesLeft = c.exchangesLeft;
        g_error = c.error;
        std::string message;
        try {
            OutputFiles outputs({failingWrite, failingSync, failingRename, ::fallocate,
                                 c.linksRefused ? refusedLink : ::link, failingExchange});
            outputs.addFile(QFile::encodeName(temp("p.png")).toStdString(), {"PNG"});
            outputs.addFile(QFile::encodeName(temp("out.nc")).toStdString(), {program});
            outputs.commit();
        } catch (const WriteError& e) {
            message = e.what();
        }
        expectEarlierFilesKept(message, c.failing, c.error);
    }
}

// The child's wait status; a child that has not ended after a minute is killed (SIGKILL), so a
// hang fails the test instead of stopping it.
int WaitBounded(pid_t pid) {
    int status = 0;
    for (int tenths = 0; tenths < 600; ++tenths) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the child hung";
    return status;
}

// A SIGTERM sent by the output files themselves at one of their steps: the writes, then the
// renames (or swaps), counted together. A write then waits to be ended; a rename goes on, as
// the commit of the others must.
int g_interruptAt = 0;

bool interruptAtThisStep() {
    if (--g_interruptAt != 0) return false;
    kill(getpid(), SIGTERM);
    // until the interrupt's thread has taken it, and a little more, so that an interrupt that
    // did not wait for the renames would be seen at work
    for (sigset_t pending; sigpending(&pending) == 0 && sigismember(&pending, SIGTERM);)
        sched_yield();
    usleep(20000);
    return true;
}

ssize_t interruptingWrite(int fd, const void* data, size_t size) {
    if (interruptAtThisStep()) {
        for (;;) pause();  // what the interrupt leaves is the outcome
    }
    return ::write(fd, data, size);
}

int interruptingRename(const char* from, const char* to) {
    const int renamed = ::rename(from, to);
    interruptAtThisStep();
    return renamed;
}

int interruptingExchange(const char* a, const char* b) {
    const int swapped = ExchangeNames(a, b);
    interruptAtThisStep();
    return swapped;
}

// An interrupt while the outputs are prepared leaves every earlier file; one that comes between
// their renames waits for the last, so all are new; either way no temporary and no old file's
// second name is left, and the process ends by the signal.
TEST_F(CliTest, InterruptLeavesAllOldOrAllNewFiles) {
    struct Case {
        const char* name;
        int interruptAt;
        bool linksRefused;
        bool allNew;
    };
    const Case cases[] = {
        {"while_the_program_is_written", 2, false, false},
        {"between_the_renames", 3, false, true},
        {"between_the_swaps_without_links", 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(temp("p.png"), "earlier preview");
        writeBytes(temp("out.nc"), "earlier program");
        const std::string preview = QFile::encodeName(temp("p.png")).toStdString();
        const std::string program = QFile::encodeName(temp("out.nc")).toStdString();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            WatchInterrupts();
            g_interruptAt = c.interruptAt;
            OutputFiles outputs({interruptingWrite, ::fsync, interruptingRename, ::fallocate,
                                 c.linksRefused ? refusedLink : ::link, interruptingExchange});
            outputs.addFile(preview, {"new preview"});
            outputs.addFile(program, {"new program"});
            outputs.commit();
            for (;;) pause();
        }
        const int status = WaitBounded(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(readBytes(temp("p.png")), c.allNew ? "new preview" : "earlier preview");
        EXPECT_EQ(readBytes(temp("out.nc")), c.allNew ? "new program" : "earlier program");
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"out.nc", "p.png"}));
    }
}

// The program opened before the run and written piece by piece: a write that fails in the
// middle of it, or its flush, keeps both earlier files and leaves no temporary behind.
TEST_F(CliTest, ProgramWrittenAsItIsMadeIsCommittedAllOrNothing) {
    struct Case {
        const char* name;
        int writesLeft;
        int syncsLeft;
        int error;
    };
    const Case cases[] = {
        {"second_piece", 1, 9, ENOSPC},
        {"last_piece", 2, 9, EIO},
        {"flush_after_the_pictures", 9, 1, EIO},
    };
    const std::string out = QFile::encodeName(temp("out.nc")).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(temp("p.png"), "earlier preview");
        writeBytes(temp("out.nc"), "earlier program");
        g_writesLeft = c.writesLeft;
        g_syncsLeft = c.syncsLeft;
        g_renamesLeft = 9;
        g_error = c.error;
        std::string message;
        try {
            OutputFiles outputs({failingWrite, failingSync, failingRename});
            outputs.openProgram(out);
            for (const std::string_view piece : {"G21\r\n", "G90\r\n", ";Искр: 0\r\n"})
                outputs.writeProgram(piece);
            outputs.addFile(QFile::encodeName(temp("p.png")).toStdString(), {"PNG"});
            outputs.commit();
        } catch (const WriteError& e) {
            message = e.what();
        }
        expectEarlierFilesKept(message, "out.nc", c.error);
    }
}

// Written piece by piece and committed with a picture, the program is the pieces in order.
TEST_F(CliTest, ProgramWrittenAsItIsMadeReplacesItsFile) {
    writeBytes(temp("out.nc"), "a longer earlier program");
    OutputFiles outputs;
    outputs.openProgram(QFile::encodeName(temp("out.nc")).toStdString());
    outputs.writeProgram("G21\r\n");
    outputs.writeProgram("G90\r\n");
    outputs.addFile(QFile::encodeName(temp("p.png")).toStdString(), {"PNG"});
    EXPECT_EQ(readBytes(temp("out.nc")), "a longer earlier program");  // until the commit
    outputs.commit();
    EXPECT_EQ(readBytes(temp("out.nc")), "G21\r\nG90\r\n");
    EXPECT_EQ(readBytes(temp("p.png")), "PNG");
}

// The same on a real full disk: the system's reason, both earlier files whole.
TEST_F(CliTest, FullDiskKeepsBothEarlierFiles) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("disk"));
    const sparkburn::testing::SmallFileSystem small(QFile::encodeName(temp("disk")).toStdString(),
                                                    64 << 10);
    if (!small.mounted()) GTEST_SKIP() << small.whyNot();
    writeBytes(temp("disk/out.nc"), "earlier program");
    writeBytes(temp("disk/p.png"), "earlier preview");
    ASSERT_TRUE(small.fill("filler"));
    const QString out = temp("disk/out.nc");
    const QString preview = temp("disk/p.png");
    struct Case {
        const char* name;
        QStringList arguments;
        QString failing;
    };
    const Case cases[] = {
        {"program", {"--output", out}, out},
        {"preview", {"--preview", preview}, preview},
        {"both", {"--output", out, "--preview", preview}, preview},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = run(QStringList(c.arguments) << kData + "two_sparks.bmp");
        EXPECT_EQ(result.status, kExitCannotWrite);
        EXPECT_EQ(
            linesOf(result.err),
            std::vector<std::string>{"sparkburn-cli: Cannot create file \"" +
                                     c.failing.toStdString() + "\". No space left on device"});
        EXPECT_EQ(readBytes(out), "earlier program");
        EXPECT_EQ(readBytes(preview), "earlier preview");
        EXPECT_EQ(QDir(temp("disk")).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"filler", "out.nc", "p.png"}));
    }
}

// An output that is the picture, or one file named twice, is refused before anything is read
// or written, also through links and other spellings.
TEST_F(CliTest, OutputsOverlappingAFileAreRefused) {
    const std::string picture = readBytes(kData + "two_sparks.bmp");
    writeBytes(temp("board.bmp"), picture);
    const QString board = temp("board.bmp");
    ASSERT_TRUE(QFile::link(board, temp("link.bmp")));
    ASSERT_EQ(
        link(QFile::encodeName(board).constData(), QFile::encodeName(temp("hard.bmp")).constData()),
        0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub"));
    struct Case {
        const char* name;
        QStringList arguments;
        std::string message;
    };
    const auto named = [](const QString& path) { return "'" + path.toStdString() + "'"; };
    const Case cases[] = {
        {"output_is_the_picture",
         {"--output", board, board},
         "option '--output' names the picture file " + named(board)},
        {"preview_through_a_link",
         {"--preview", temp("link.bmp"), board},
         "option '--preview' names the picture file " + named(temp("link.bmp"))},
        {"output_through_a_hard_link",
         {"--output", temp("hard.bmp"), board},
         "option '--output' names the picture file " + named(temp("hard.bmp"))},
        {"uncovered_is_the_program",
         {"--output", temp("x.png"), "--uncovered", temp("x.png"), board},
         "options '--output' and '--uncovered' name the same file " + named(temp("x.png"))},
        {"one_new_file_twice",
         {"--output", temp("x.png"), "--preview", temp("sub/../x.png"), board},
         "options '--output' and '--preview' name the same file " + named(temp("sub/../x.png"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = run(c.arguments);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_EQ(linesOf(result.err).front(), "sparkburn-cli: " + c.message);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(readBytes(board), picture);
        EXPECT_FALSE(QFile::exists(temp("x.png")));
    }
}

// Names reach the system as the bytes given, also when they are not UTF-8.
TEST_F(CliTest, FileNamesKeepTheirBytes) {
    const std::string folder = QFile::encodeName(m_dir.path()).toStdString();
    const std::string picture = QFile::encodeName(kData + "two_sparks.bmp").toStdString();
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunCommandLine({"--output", folder + "/outbad\xff.nc", picture}, out, err), kExitOk)
        << err.str();
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    for (const dirent* entry; (entry = readdir(dir.get()));) {
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"outbad\xff.nc"});

    writeBytes(temp("bad.bmp"), readBytes(kData + "two_sparks.bmp"));
    ASSERT_EQ(
        rename(QFile::encodeName(temp("bad.bmp")).constData(), (folder + "/bad\xff.bmp").c_str()),
        0);
    std::ostringstream program;
    EXPECT_EQ(RunCommandLine({folder + "/bad\xff.bmp"}, program, err), kExitOk) << err.str();
    EXPECT_EQ(program.str(), kTwoSparks);

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"output_folder_missing",
         {"--output", folder + "/no\xff/x.nc", picture},
         kExitCannotWrite,
         "Cannot create file \"" + folder + "/no\xff/x.nc\". No such file or directory"},
        {"picture_missing",
         {folder + "/gone\xff.bmp"},
         kExitNoPicture,
         "Cannot open file \"" + folder + "/gone\xff.bmp\". No such file or directory"},
        {"extension_not_utf8",
         {folder + "/bad.bm\xff"},
         kExitNoPicture,
         "Unknown picture file extension (.bm\xff)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream failed;
        EXPECT_EQ(RunCommandLine(c.arguments, out, failed), c.status);
        EXPECT_EQ(failed.str(), "sparkburn-cli: " + c.message + "\n");
    }
}

struct KeptFileCase {
    const char* name;
    QStringList arguments;
};

// A run that fails leaves an earlier output file exactly as it was.
TEST_F(CliTest, FailedRunKeepsExistingOutput) {
    const KeptFileCase cases[] = {
        {"icon_refused", {kData + "icon.ico"}},
        {"preview_unwritable", {"--preview", temp("missing/p.png"), kData + "two_sparks.bmp"}},
        {"out_of_memory", {"--resolution", "2000000000", kData + "two_sparks.bmp"}},
    };
    for (const KeptFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(temp("kept.nc"), "earlier program\r\n");
        const CliResult result = run(QStringList{"--output", temp("kept.nc")} << c.arguments);
        EXPECT_NE(result.status, kExitOk);
        EXPECT_EQ(readBytes(temp("kept.nc")), "earlier program\r\n");
    }
}

TEST_F(CliTest, OutputFileReplacedWhole) {
    writeBytes(temp("out.nc"), std::string(100000, 'x'));  // longer than the new program
    const CliResult result = run({"--output", temp("out.nc"), kData + "two_sparks.bmp"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readBytes(temp("out.nc")), kTwoSparks);
}

// A link given as --output that names no file yet is written through: the file is made where the
// link leads and the link stays. Into a folder that is not there, the run fails naming that
// file, and makes neither the folder nor a plain file in the link's place; nor does a run that
// fails make the file.
TEST_F(CliTest, DanglingLinkAsOutputIsWrittenThrough) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("made"));
    struct Case {
        const char* name;
        const char* leadsTo;
        QString picture;
        int status;
    };
    const Case cases[] = {
        {"folder_there", "made/prog.nc", kData + "two_sparks.bmp", kExitOk},
        {"folder_missing", "missing/prog.nc", kData + "two_sparks.bmp", kExitCannotWrite},
        {"run_fails", "made/never.nc", kData + "icon.ico", kExitNotABitmap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = temp("out.nc");
        QFile::remove(link);
        ASSERT_EQ(symlink(c.leadsTo, QFile::encodeName(link).constData()), 0);
        const CliResult result = run({"--output", link, c.picture});
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        const QString target = temp(QString::fromUtf8(c.leadsTo));
        if (c.status == kExitOk) {
            EXPECT_EQ(readBytes(target), kTwoSparks);
        } else {
            EXPECT_FALSE(QFileInfo::exists(target));
        }
        if (c.status == kExitCannotWrite) {
            EXPECT_EQ(result.err, "sparkburn-cli: Cannot create file \"" + target.toStdString() +
                                      "\". No such file or directory\n");
        }
        EXPECT_FALSE(QFileInfo::exists(temp("missing")));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{"out.nc"});
    }
}

// A pipe named as --output or --preview is written into, not replaced by a plain file (as root
// the same rename would replace /dev/null).
TEST_F(CliTest, PipeTargetsAreWrittenInPlace) {
    for (const char* option : {"--output", "--preview"}) {
        SCOPED_TRACE(option);
        const QString fifo = temp(QStringLiteral("pipe%1").arg(option));
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // open for reading first, without waiting, so the writer finds a reader; the small
        // results fit the pipe's buffer
        const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const CliResult result = run({option, fifo, kData + "two_sparks.bmp"});
        EXPECT_EQ(result.status, kExitOk) << result.err;
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
        char bytes[4096];
        const ssize_t got = read(reader, bytes, sizeof bytes);
        close(reader);
        const std::string received(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
        if (std::string_view(option) == "--output") {
            EXPECT_EQ(received, kTwoSparks);
        } else {
            EXPECT_EQ(received.substr(0, 8), "\x89PNG\r\n\x1a\n");
        }
    }
}

TEST_F(CliTest, IconRefusedBeforeAnythingIsWritten) {
    const CliResult result =
        run({"--output", temp("out.nc"), "--preview", temp("p.png"), kData + "icon.ico"});
    EXPECT_EQ(result.status, kExitNotABitmap);
    EXPECT_EQ(result.err, "sparkburn-cli: Can only modify an image if it contains a bitmap\n");
    EXPECT_FALSE(QFile::exists(temp("out.nc")));
    EXPECT_FALSE(QFile::exists(temp("p.png")));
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

struct InfoCase {
    const char* name;
    QStringList arguments;
    int status;
    const char* firstLine;  // of stdout, or of stderr when the status is not 0
};

TEST_F(CliTest, HelpAndVersion) {
    const InfoCase cases[] = {
        {"help", {"--help"}, kExitOk, "Usage: sparkburn-cli [OPTION]... PICTURE"},
        {"version", {"--version"}, kExitOk, "sparkburn-cli 0.1.0"},
        {"help_ends_parsing",
         {"--help", "--bogus"},
         kExitOk,
         "Usage: sparkburn-cli [OPTION]... PICTURE"},
        {"error_before_help",
         {"--bogus", "--help"},
         kExitUsage,
         "sparkburn-cli: unrecognized option '--bogus'"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        const std::string& shown = c.status == kExitOk ? result.out : result.err;
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(linesOf(shown).front(), c.firstLine);
    }
    const std::string help = run({"--help"}).out;
    for (const char* status : {"  64  ", "  65  ", "  66  ", "  70  ", "  73  "}) {
        EXPECT_NE(help.find(status), std::string::npos) << "help lacks exit status" << status;
    }
}

}  // namespace
}  // namespace sparkburn
