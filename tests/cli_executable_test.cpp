// The sparkburn-cli executable itself, which has its own operator new (huge pages for large
// buffers): on the example board at resolutions whose map and program blocks are megabytes, it
// writes the very bytes and summary that RunCommandLine writes in-process with the ordinary one.

#include <gtest/gtest.h>

#include <QProcess>
#include <memory>
#include <sstream>
#include <string>

#include "clirun.h"
#include "coreapplication.h"

namespace sparkburn {
namespace {

class CliExecutableTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CliExecutableTest, WritesWhatTheLibraryWrites) {
    const QStringList arguments{"--resolution", GetParam(),
                                QStringLiteral(SPARKBURN_SOURCE_DIR "/examples/board.bmp")};
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunCommandLine(arguments, out, err), kExitOk) << err.str();

    QProcess process;
    process.start(QStringLiteral(SPARKBURN_CLI_EXECUTABLE), arguments);
    ASSERT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), kExitOk);
    const QByteArray program = process.readAllStandardOutput();
    EXPECT_EQ(program.size(), static_cast<qsizetype>(out.str().size()));
    EXPECT_TRUE(program.toStdString() == out.str()) << "the programs differ";
    EXPECT_EQ(process.readAllStandardError().toStdString(), err.str());
}

INSTANTIATE_TEST_SUITE_P(Board, CliExecutableTest, ::testing::Values("4", "20"),
                         [](const auto& info) { return "resolution_" + std::string(info.param); });

}  // namespace
}  // namespace sparkburn
