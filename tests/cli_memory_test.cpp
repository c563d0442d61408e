// The memory check's figure against what a run really holds: the example board run by the
// executable's own main and operator new (sparkburn-cli-probe) on 1, 4 and 16 jobs, its program
// streamed to a file's temporary or kept for standard output, and its peak resident memory
// (VmHWM, reset where the run starts) set against the bytes its memory check counted. The figure
// must be at least the memory the run took, and at most twice it and 8 MiB more: the check
// counts every block at its longest lines and with the address space huge pages reserve on top.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sparkburn {
namespace {

struct Measured {
    int status = -1;
    std::uint64_t counted = 0;  // the memory check's figure
    std::uint64_t peak = 0;     // the resident memory the run added at its peak
};

// The number after `field` in `text`, or 0.
std::uint64_t Figure(const std::string& text, const std::string& field) {
    const std::size_t at = text.rfind(field);
    return at == std::string::npos ? 0 : std::stoull(text.substr(at + field.size()));
}

// Runs the probe, its standard output to /dev/null and its standard error into `errName`.
Measured Measure(const std::vector<std::string>& arguments, const std::string& errName) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<std::string> strings{SPARKBURN_CLI_PROBE};
        strings.insert(strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : strings) argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(SPARKBURN_CLI_PROBE, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Measured measured;
    if (WIFEXITED(status)) measured.status = WEXITSTATUS(status);
    QFile file(QString::fromStdString(errName));
    const std::string err = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
    measured.counted = Figure(err, "counted: ");
    measured.peak = Figure(err, "peak: ");
    return measured;
}

// The run finished, its check counted at least what it held at its peak, and not so much more
// that a run which fits would be refused.
void ExpectTheCheckHolds(const Measured& m) {
    ASSERT_EQ(m.status, 0);
    EXPECT_GE(m.counted, m.peak);
    EXPECT_LE(m.counted, 2 * m.peak + (std::uint64_t(8) << 20));
}

TEST(CliMemory, TheCheckCountsWhatTheRunHolds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP()
        << "a sanitizer's shadow memory and quarantine are resident memory no check counts";
#endif
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string board = SPARKBURN_SOURCE_DIR "/examples/board.bmp";
    const std::string output = folder.filePath("job.nc").toStdString();
    for (const char* resolution : {"20", "40"})
        for (const bool streamed : {true, false})
            for (const char* jobs : {"1", "4", "16"}) {
                std::vector<std::string> arguments{"--jobs", jobs, "--resolution", resolution};
                if (streamed) arguments.insert(arguments.end(), {"--output", output});
                arguments.push_back(board);
                const Measured m = Measure(arguments, folder.filePath("err").toStdString());
                SCOPED_TRACE(::testing::Message()
                             << "resolution " << resolution << ", " << jobs << " jobs, "
                             << (streamed ? "streamed" : "kept") << ": counted " << m.counted / 1e6
                             << " MB, peak " << m.peak / 1e6 << " MB");
                std::printf("resolution %s, %s jobs, %s: counted %.1f MB, peak %.1f MB\n",
                            resolution, jobs, streamed ? "streamed" : "kept", m.counted / 1e6,
                            m.peak / 1e6);
                ExpectTheCheckHolds(m);
            }
}

// The same for a cover plan of the example board, whose planes, buckets, sparks and the
// bookkeeping of its pruning, swaps and nudges are counted before they are made.
TEST(CliMemory, TheCoverPlansCheckCountsWhatItHolds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP()
        << "a sanitizer's shadow memory and quarantine are resident memory no check counts";
#endif
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string board = SPARKBURN_SOURCE_DIR "/examples/board.bmp";
    const std::string output = folder.filePath("job.nc").toStdString();
    for (const bool streamed : {true, false})
        for (const char* jobs : {"1", "16"}) {
            std::vector<std::string> arguments{"--jobs", jobs, "--plan", "cover"};
            if (streamed) arguments.insert(arguments.end(), {"--output", output});
            arguments.push_back(board);
            const Measured m = Measure(arguments, folder.filePath("err").toStdString());
            std::printf("cover plan, %s jobs, %s: counted %.1f MB, peak %.1f MB\n", jobs,
                        streamed ? "streamed" : "kept", m.counted / 1e6, m.peak / 1e6);
            SCOPED_TRACE(::testing::Message()
                         << jobs << " jobs, " << (streamed ? "streamed" : "kept"));
            ExpectTheCheckHolds(m);
        }
}

}  // namespace
}  // namespace sparkburn
