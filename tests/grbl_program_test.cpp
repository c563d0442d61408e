// The --controller grbl program read as Grbl 1.1 reads a stream: every line printable ASCII of
// at most 80 characters, none of its realtime characters, and every line answered "ok".

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "clirun.h"
#include "coreapplication.h"
#include "grblreader.h"

namespace sparkburn {
namespace {

using test::GrblReadLine;
using test::GrblState;

const QString kSource = QStringLiteral(SPARKBURN_SOURCE_DIR "/");

// The reader itself, on the lines that matter: it must fail where Grbl fails.
TEST(GrblReader, AnswersLinesAsGrblDoes) {
    const struct {
        const char* name;
        std::string line;
        bool feedSet;
        int status;
    } cases[] = {
        {"lift_before_any_feed", "G1 Z11", false, test::kGrblUndefinedFeedRate},
        {"lift_with_its_feed", "G1 Z11 F100", false, test::kGrblOk},
        {"move_after_a_feed", "G1 X0.30 Y0.50", true, test::kGrblOk},
        {"offset_before_any_feed", "G92 X0 Y0 Z10", false, test::kGrblOk},
        {"scientific_word", "G1 Z-1.0092E005 F100", true, test::kGrblUnsupportedCommand},
        {"utf8_comment", ";Искр: 5", true, test::kGrblRealtime},
        {"ascii_comment", "(Sparks: 5)", true, test::kGrblOk},
        {"status_query_in_a_comment", "(why?)", true, test::kGrblRealtime},
        {"offset_cleared", "G92.1", true, test::kGrblOk},
        {"program_end", "M2", true, test::kGrblOk},
        {"coolant_and_spindle", "M8 M3 S1000", true, test::kGrblOk},
        {"unknown_dotted", "G92.2", true, test::kGrblCommandValueNotInteger},
        {"repeated_word", "G1 X1 X2 F100", true, test::kGrblWordRepeated},
        {"two_motions", "G0 G1 X1", true, test::kGrblModalGroupViolation},
        {"negative_feed", "G1 X1 F-5", true, test::kGrblNegativeValue},
        {"percent_sign", "%", true, test::kGrblExpectedCommandLetter},
        {"bare_letter", "G1 X", true, test::kGrblBadNumberFormat},
        {"long_in_comments_only", "G1 X1 (" + std::string(90, 'c') + ")", true, test::kGrblOk},
        {"kept_past_the_buffer", "G1X" + std::string(77, '1'), true, test::kGrblOverflow},
        {"kept_fills_the_buffer", "G1X" + std::string(76, '1'), true, test::kGrblOk},
    };
    for (const auto& c : cases) {
        GrblState state;
        state.feedSet = c.feedSet;
        EXPECT_EQ(GrblReadLine(c.line, state), c.status) << c.name;
    }
}

std::string ProgramOf(const QStringList& arguments) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine(arguments, out, err), kExitOk) << err.str();
    return out.str();
}

// The lines of a program, split at LF only, as Grbl splits them; none may hold a CR, which
// Grbl would take as a line end of its own.
std::vector<std::string> StreamedLines(const std::string& program) {
    std::vector<std::string> lines;
    std::istringstream stream(program);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Why Grbl would not run `program` as it is: the first line it does not answer "ok", or "".
std::string GrblComplaint(const std::string& program) {
    if (program.empty() || program.back() != '\n') return "the last line has no line end";
    GrblState state;
    const std::vector<std::string> lines = StreamedLines(program);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = "line " + std::to_string(i + 1) + " '" + line + "': ";
        if (line.size() > 80) return where + "more than 80 characters";
        for (const char c : line)
            if (c < 0x20 || c > 0x7E) return where + "a byte outside printable ASCII";
        const int status = GrblReadLine(line, state);
        if (status != test::kGrblOk) return where + "status " + std::to_string(status);
    }
    if (lines.empty() || lines.back() != "M2") return "the program does not end in M2";
    return "";
}

class GrblProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString write(const QString& name, const std::string& text) {
        const QString path = m_dir.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary) << text;
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(GrblProgramTest, EveryLineIsAnsweredOk) {
    const QString start = write("start.nc", "M8\r\nM3 S1000 (generator on)\r\n");
    const QString end = write("end.nc", "M5\nM9");
    const QStringList cases[] = {
        {kSource + "tests/data/two_sparks.bmp"},
        {kSource + "tests/data/pads.bmp"},
        {"--resolution", "14", "--density", "2", "--spot", "250", kSource + "tests/data/pads.bmp"},
        {"--resolution", "7", "--burn", "-2000", kSource + "tests/data/pads.bmp"},
        {"--density", "1", "--burn", "-2000000000", kSource + "tests/data/all_black.bmp"},
        {"--start-gcode", start, "--end-gcode", end, kSource + "examples/board.bmp"},
        {"--lf", kSource + "tests/data/all_black.bmp"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const std::string program = ProgramOf(QStringList{"--controller", "grbl"} << arguments);
        EXPECT_EQ(GrblComplaint(program), "");
    }
    const std::string withLines =
        ProgramOf(QStringList{"--controller", "grbl", "--start-gcode", start, "--end-gcode", end}
                  << kSource + "tests/data/two_sparks.bmp");
    EXPECT_NE(withLines.find("G1 Z11 F100\nM8\nM3 S1000 (generator on)\nG1 X0.30"),
              std::string::npos);
    EXPECT_NE(withLines.find("G1 Z10.499 F100\nM5\nM9\n(Sparks: 2)\nG92.1\nM2\n"),
              std::string::npos);
}

// A cover plan and its rest pass are programs of the same form: both read clean.
TEST_F(GrblProgramTest, ACoverPlanAndItsRestPassToo) {
    const QString rest = m_dir.filePath("rest.nc");
    const std::string program =
        ProgramOf({"--controller", "grbl", "--plan", "cover", "--rest-spot", "200", "--rest-output",
                   rest, kSource + "tests/data/pads.bmp"});
    std::ifstream restFile(rest.toStdString(), std::ios::binary);
    const std::string restProgram((std::istreambuf_iterator<char>(restFile)),
                                  std::istreambuf_iterator<char>());
    EXPECT_EQ(GrblComplaint(program), "");
    EXPECT_EQ(GrblComplaint(restProgram), "");
    EXPECT_EQ(restProgram.rfind("G21\nG90\nG92 X0 Y0 Z10\nG1 Z11 F100\nG1 X", 0), 0u);
}

// The window's own program stops Grbl at its fourth line, the lift before any feed.
TEST_F(GrblProgramTest, TheWindowsProgramIsNot) {
    const std::string program = ProgramOf({"--lf", kSource + "tests/data/two_sparks.bmp"});
    EXPECT_EQ(GrblComplaint(program), "line 4 'G1 Z11': status 22");
}

}  // namespace
}  // namespace sparkburn
