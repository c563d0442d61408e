// sparkburn-cli's command line: the option texts through the window's field rules, help and
// version, and every refused option or input with its exit status and message, nothing written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <ostream>
#include <string>

#include "clitestkit.h"

namespace sparkburn {
namespace {

using namespace test;

// Runs RunCommandLine in-process through the fixture's run() and compares the exit status, the
// first line printed and what is left on disk. Accepted option texts are judged by the summary's
// settings line. Refusals come from one table run by a parameterized fixture, which first fills
// the temporary folder and then turns the table's '@' and '%' marks into paths. Clashing file
// names need links and paths made at run time, so they have a test and a table of their own. The
// temporary folder is new for each test, but cases looped over inside one test share it.
struct FieldCase {
    const char* name;
    QStringList options;
    const char* summary;  // first line of the summary
};

// The option texts go through the window's field rules and show as the fields would.
TEST_F(CliTest, FieldRules) {
    // Unreadable text and a number out of range end differently. "7 " gives the resolution's
    // default 10 and "abc" gives a spot of 600, although a spot not given at all is 400. A
    // resolution of 0 and a spot of -4 are raised to 1, while burn and density keep their negative
    // values. "$10" is read as hexadecimal, hence 16.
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
        // The options are copied first because << appends to the list it is called on, and the
        // table is const.
        const CliResult result = run(QStringList(c.options) << kData + "two_sparks.bmp");
        // A failed ASSERT leaves the whole test, so the cases after it do not run; a wrong summary
        // below lets the loop go on.
        ASSERT_EQ(result.status, kExitOk) << result.err;
        // The settings line comes first only when no warning is printed before it, so options that
        // push Z words past the window's form would not fit this table.
        EXPECT_EQ(LinesOf(result.err).front(), c.summary);
    }
}

struct ErrorCase {
    const char* name;
    // A leading "%" stands for tests/data. Both marks count only at the start, so a file name has
    // to be an argument of its own: "--preview=@p.png" would reach the program unchanged.
    QStringList arguments;  // "@" at the start of an argument stands for the temporary folder
    int status;
    // Written without the "sparkburn-cli: " prefix, which the test puts in front. Here "@" is
    // replaced wherever it stands but "%" is not, so two_pictures spells its path out with
    // SPARKBURN_SOURCE_DIR.
    const char* message;  // the whole first line of stderr
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ErrorCase. Without it a failure would show the parameter as raw bytes instead of its name.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds GetParam() to the existing fixture; TestWithParam would bring in a
// second ::testing::Test base beside the one CliTest already has.
class CliErrorTest : public CliTest, public ::testing::WithParamInterface<ErrorCase> {
protected:
    QStringList arguments() const {
        QStringList expanded;
        // Taken by value, so the expansion changes a copy and the shared parameter keeps its marks
        // for the next call.
        for (QString argument : GetParam().arguments) {
            if (argument.startsWith('@')) argument = temp(argument.mid(1));
            if (argument.startsWith('%')) argument = kData + argument.mid(1);
            expanded << argument;
        }
        return expanded;
    }

    // Puts in the same folder path that arguments() gives the program, so the quoted names match:
    // "@missing/out.nc" becomes the temporary folder, a slash and "missing/out.nc" on both sides.
    std::string expectedMessage() const {
        return QString::fromUtf8(GetParam().message).replace("@", m_dir.path() + "/").toStdString();
    }

    // Runs before each case and writes the whole set of input files, whichever of them the case
    // uses. The base SetUp comes first because it checks that the temporary folder exists.
    void SetUp() override {
        CliTest::SetUp();
        // Five bytes: the right "BM" signature, but the data ends inside the 14-byte file header,
        // so reading fails rather than the signature check.
        WriteBytes(temp("short.bmp"), "BM\x01\x02\x03");
        // Long enough for a bitmap's file header and a 40-byte info header, so the wrong signature
        // is what gets it refused, not its length.
        WriteBytes(temp("notbm.bmp"), std::string(64, 'x'));
        WriteBytes(temp("board.txt"), "G21");
        // Unlike the five-byte file, 0 bytes are accepted as a 0 x 0 picture. The cases using it
        // therefore fail only when a preview or uncovered image is to be made of it.
        WriteBytes(temp("empty.bmp"), "");
        WriteBytes(temp("query.nc"), "M8\r\n(ready?)\r\n");
        // 79 letters and two parentheses make 81 characters, one more than the 80 that the message
        // allows.
        WriteBytes(temp("long.nc"), "M8\n(" + std::string(79, 'c') + ")\n");
        // The length is given because a plain literal would end at the NUL and leave just "M8".
        // The six bytes are M, 8, NUL, M, 3 and the line feed.
        WriteBytes(temp("nul.nc"), std::string("M8\0M3\n", 6));
        WriteBytes(temp("start.nc"), "M8\n");
        // A folder whose name looks like a program, for the case that expects "Is a directory".
        QDir(m_dir.path()).mkdir("folder.nc");
    }
};

// Nothing on stdout, no output file, the status and the message of the failure.
TEST_P(CliErrorTest, FailsCleanly) {
    const CliResult toStdout = run(arguments());
    EXPECT_EQ(toStdout.status, GetParam().status);
    EXPECT_EQ(toStdout.out, "");
    ASSERT_FALSE(toStdout.err.empty());
    EXPECT_EQ(LinesOf(toStdout.err).front(), "sparkburn-cli: " + expectedMessage());

    // The option goes in front for two reasons. A case with an --output of its own comes later and
    // wins, and value_missing must still end in "--burn", which would otherwise take "--output" as
    // its value.
    const CliResult toFile = run(QStringList{"--output", temp("out.nc")} << arguments());
    EXPECT_EQ(toFile.status, GetParam().status);
    EXPECT_EQ(toFile.out, "");
    EXPECT_FALSE(QFile::exists(temp("out.nc")));
}

// Several rows sit right at a limit: 0 and 1025 jobs around the range 1 to 1024, and a rest spot
// of 300 against a spot of 300, which shows that equal is already too large. With the spot text
// "abc" the limit is 600, so 700 is refused. /dev/full can be opened but fails on writing, so that
// row reaches an error later than a missing folder does.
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

// The case name becomes the end of the test's name, as in Kinds/CliErrorTest.FailsCleanly/icon. It
// must therefore be unique in the table and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, CliErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An output that is the picture, or one file named twice, is refused before anything is read
// or written, also through links and other spellings.
TEST_F(CliTest, OutputsOverlappingAFileAreRefused) {
    // The bytes are kept for comparison after each run, and the runs work on a copy, so a run that
    // did overwrite its picture would not damage tests/data.
    const std::string picture = ReadBytes(kData + "two_sparks.bmp");
    WriteBytes(temp("board.bmp"), picture);
    const QString board = temp("board.bmp");
    ASSERT_TRUE(QFile::link(board, temp("link.bmp")));
    // A hard link is a second name for the same file, and resolving its path does not lead back to
    // board.bmp; only the file's identity shows the clash. The encoded names are temporaries that
    // live until the call has returned.
    ASSERT_EQ(
        link(QFile::encodeName(board).constData(), QFile::encodeName(temp("hard.bmp")).constData()),
        0);
    // The folder must exist for "sub/../x.png" to lead to x.png.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub"));
    struct Case {
        const char* name;
        QStringList arguments;
        std::string message;
    };
    // appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in "'" + text + "'"
    const auto named = [](const QString& path) {
        std::string quoted = "'";
        quoted += path.toStdString();
        // The lambda's deduced return type is std::string, so the caller gets a copy and not a
        // reference to the local string.
        return quoted += "'";
    };
    // The messages quote a path as it was typed, not as resolved. In the last two cases x.png does
    // not exist yet, so there is no file to compare and the clash has to be found from the paths.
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
        EXPECT_EQ(LinesOf(result.err).front(), "sparkburn-cli: " + c.message);
        EXPECT_EQ(result.out, "");
        // The symbolic and the hard link both lead to this file, so bytes written through either
        // would show here.
        EXPECT_EQ(ReadBytes(board), picture);
        EXPECT_FALSE(QFile::exists(temp("x.png")));
    }
}

struct InfoCase {
    const char* name;
    QStringList arguments;
    int status;
    const char* firstLine;  // of stdout, or of stderr when the status is not 0
};

TEST_F(CliTest, HelpAndVersion) {
    // The last two cases fix that arguments are taken from left to right: --help ends the parsing
    // before --bogus is seen, while --bogus in front is refused before --help counts.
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
        // Without any output LinesOf would return an empty vector, and front() on that is
        // undefined.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(LinesOf(shown).front(), c.firstLine);
    }
    const std::string help = run({"--help"}).out;
    // The blanks on both sides keep a status from matching inside a longer number, and they tie
    // the test to the column layout of the help text.
    for (const char* status : {"  64  ", "  65  ", "  66  ", "  70  ", "  73  "}) {
        EXPECT_NE(help.find(status), std::string::npos) << "help lacks exit status" << status;
    }
}

}  // namespace
}  // namespace sparkburn
