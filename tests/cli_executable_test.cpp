// The sparkburn-cli executable itself, which has its own operator new (huge pages for large
// buffers): on the example board at resolutions whose map and program blocks are megabytes, it
// writes the very bytes and summary that RunCommandLine writes in-process with the ordinary one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

struct Finished {
    int status = -1;  // the exit status, or -1 when a signal ended it
    std::string err;
};

// Runs the executable with standard output into a pipe whose reader is already gone.
Finished RunIntoClosedPipe(std::vector<std::string> arguments) {
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    close(out[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);  // as a shell leaves it, whatever the test runner did
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(SPARKBURN_CLI_EXECUTABLE)};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(SPARKBURN_CLI_EXECUTABLE, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Finished finished;
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) finished.err.append(buffer, n);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
    return finished;
}

// | head that has gone: one line, the write-failure status, no death by SIGPIPE.
TEST(CliExecutable, BrokenPipeIsAWriteFailure) {
    const std::vector<std::vector<std::string>> cases = {
        {SPARKBURN_SOURCE_DIR "/tests/data/two_sparks.bmp"},
        // a program written out as it is made, in many blocks
        {"--resolution", "20", SPARKBURN_SOURCE_DIR "/examples/board.bmp"},
        {"--help"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.back());
        const Finished finished = RunIntoClosedPipe(arguments);
        EXPECT_EQ(finished.status, kExitCannotWrite) << "-1: ended by a signal";
        EXPECT_EQ(finished.err, "sparkburn-cli: Cannot write to standard output. Broken pipe\n");
    }
}

// `--output` naming the file standard output is already open on (/dev/stdout, or the file's own
// name) writes through that descriptor: `>> log.nc` appends, `> log.nc` gets the program alone,
// and the file is never replaced by another.
TEST(CliExecutable, OutputThatIsStandardOutputIsWrittenThroughIt) {
    const std::string picture = SPARKBURN_SOURCE_DIR "/tests/data/two_sparks.bmp";
    std::ostringstream program;
    std::ostringstream summary;
    ASSERT_EQ(RunCommandLine(std::vector<std::string>{picture}, program, summary), kExitOk);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string log = QFile::encodeName(dir.filePath("log.nc")).toStdString();
    struct Case {
        const char* name;
        int openFlags;  // of the shell's redirection
        std::string output;
        std::string before;  // what the file holds before the program
    };
    const Case cases[] = {
        {"append_through_dev_stdout", O_APPEND, "/dev/stdout", "earlier run\n"},
        {"append_by_the_file_s_name", O_APPEND, log, "earlier run\n"},
        {"truncated_by_the_shell", O_TRUNC, "/dev/stdout", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream earlier(log, std::ios::binary | std::ios::trunc);
            earlier << "earlier run\n";
        }
        struct stat before {};
        ASSERT_EQ(stat(log.c_str(), &before), 0);
        const int out = open(log.c_str(), O_WRONLY | c.openFlags | O_CLOEXEC);
        ASSERT_GE(out, 0);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out, STDOUT_FILENO);
            execl(SPARKBURN_CLI_EXECUTABLE, SPARKBURN_CLI_EXECUTABLE, "--output", c.output.c_str(),
                  picture.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) << status;
        std::ifstream after(log, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(after)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(text, c.before + program.str());
        struct stat now {};
        ASSERT_EQ(stat(log.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.nc"});
    }
}

// Runs the executable under the given stack and address-space limits (bytes), its standard
// output and error into files of `folder`.
Finished RunUnderLimits(std::vector<std::string> arguments, rlim_t stack, rlim_t addressSpace,
                        const QString& folder, std::string& out) {
    const std::string outName = QFile::encodeName(folder + "/out").toStdString();
    const std::string errName = QFile::encodeName(folder + "/err").toStdString();
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit stackLimit{stack, stack}, spaceLimit{addressSpace, addressSpace};
        if (setrlimit(RLIMIT_STACK, &stackLimit) != 0 || setrlimit(RLIMIT_AS, &spaceLimit) != 0)
            _exit(126);
        const int outFd = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(SPARKBURN_CLI_EXECUTABLE)};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(SPARKBURN_CLI_EXECUTABLE, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Finished finished;
    if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
    const auto read = [](const std::string& name) {
        QFile file(QFile::decodeName(QByteArray::fromStdString(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    out = read(outName);
    finished.err = read(errName);
    return finished;
}

// Threads the system will not start (each one's stack, as large as the stack limit, no longer
// fits the address space left) leave the run on those that did, down to the calling thread
// alone: one warning says so, and the program and the summary are those of any job count.
TEST(CliExecutable, ThreadsThatCannotStartLeaveFewerJobs) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes more address space than any limit leaves";
#endif
    constexpr rlim_t kGiB = rlim_t(1) << 30;
    const std::string board = SPARKBURN_SOURCE_DIR "/examples/board.bmp";
    std::ostringstream program, summary;
    ASSERT_EQ(RunCommandLine(std::vector<std::string>{"--jobs", "1", board}, program, summary),
              kExitOk);
    struct Case {
        const char* name;
        rlim_t stack, addressSpace;
        int fewest, most;  // the jobs the warning may give
    };
    const Case cases[] = {
        {"no_thread_fits", 8 * kGiB, 6 * kGiB, 1, 1},
        {"a_few_fit", kGiB, 4 * kGiB, 1, 4},
    };
    const std::regex warning(
        "sparkburn-cli: warning: cannot start more threads \\(Resource temporarily "
        "unavailable\\): running ([0-9]+) of 64 jobs\n");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        const Finished finished =
            RunUnderLimits({"--jobs", "64", board}, c.stack, c.addressSpace, folder.path(), out);
        if (finished.status == 126) GTEST_SKIP() << "the limits cannot be set here";
        EXPECT_EQ(finished.status, kExitOk) << finished.err;
        std::smatch match;
        const std::string err = finished.err;
        ASSERT_TRUE(std::regex_search(err, match, warning) && match.position(0) == 0) << err;
        const int jobs = std::stoi(match[1]);
        EXPECT_GE(jobs, c.fewest);
        EXPECT_LE(jobs, c.most);
        EXPECT_EQ(err.substr(static_cast<std::size_t>(match.length(0))), summary.str());
        EXPECT_TRUE(out == program.str()) << out.size() << " bytes of " << program.str().size();
    }
}

// A signal mid-run (a job long enough to be caught while its program goes to the temporary
// beside --output): the temporary goes, the earlier file stays, and the process ends by that
// signal, which a shell reports as 128 + its number (130, 143, 129, 131). A signal that came in
// ignored, as SIGHUP under nohup, stays ignored and the run ends as it would.
TEST(CliExecutable, InterruptRemovesTheTemporaryAndEndsByTheSignal) {
    struct Case {
        const char* name;
        int signal;
        bool ignored;
    };
    const Case cases[] = {
        {"sigint", SIGINT, false},
        {"sigterm", SIGTERM, false},
        {"sighup", SIGHUP, false},
        {"sigquit", SIGQUIT, false},
        {"sighup_under_nohup", SIGHUP, true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string out = QFile::encodeName(dir.filePath("out.nc")).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream earlier(out, std::ios::binary | std::ios::trunc);
            earlier << "earlier program\n";
        }
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
            const rlimit noCore{0, 0};  // SIGQUIT's default action would leave a core file
            setrlimit(RLIMIT_CORE, &noCore);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execl(SPARKBURN_CLI_EXECUTABLE, SPARKBURN_CLI_EXECUTABLE, "--jobs", "1", "--resolution",
                  "100", "--output", out.c_str(), SPARKBURN_SOURCE_DIR "/examples/board.bmp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // until the temporary is there (a minute at most), unless the run has ended already
        int status = 0;
        bool ended = false;
        for (int step = 0; step < 60000 && !ended; ++step) {
            if (QDir(dir.path()).entryList({".out.nc.*"}, QDir::Files | QDir::Hidden).size() == 1)
                break;
            ended = waitpid(pid, &status, WNOHANG) == pid;
            usleep(1000);
        }
        ASSERT_FALSE(ended) << "the run ended before its temporary was seen: " << status;
        kill(pid, c.signal);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        std::ifstream after(out, std::ios::binary);
        std::string head(16, '\0');
        after.read(head.data(), std::streamsize(head.size()));
        head.resize(std::size_t(after.gcount()));
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) << status;
            EXPECT_EQ(head, "G21\r\nG90\r\nG92 X0");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
            EXPECT_EQ(head, "earlier program\n");
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.nc"});
    }
}

}  // namespace
}  // namespace sparkburn
