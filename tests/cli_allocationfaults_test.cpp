// Threaded runs of sparkburn-cli with one allocation failing at a time, every allocation of the
// run in turn (sparkburn-cli-probe, see cli_probe_main.cpp): each run ends, either as if
// nothing had failed (a failure the run gets over) or with "Out of memory" and status 70,
// nothing on standard output, the earlier --output file as it was and no temporary beside it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sparkburn {
namespace {

constexpr auto kGenerous = std::chrono::seconds(120);  // a run takes well under a second
constexpr int kAtOnce = 4;                             // children running side by side

std::string ReadFile(const std::string& name) {
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

void WriteFile(const std::string& name, const std::string& bytes) {
    QFile file(QString::fromStdString(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

// One run of the failing executable, its standard output and error into files of `captures`.
struct Child {
    long long failAt = 0;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
    std::string out, err;  // the capture files
};

// "OUT" among the arguments stands for `output`.
Child Start(const std::vector<std::string>& arguments, long long failAt,
            const std::string& captures, const std::string& output) {
    Child child;
    child.failAt = failAt;
    child.out = captures + "/out." + std::to_string(failAt);
    child.err = captures + "/err." + std::to_string(failAt);
    std::vector<std::string> strings{SPARKBURN_CLI_PROBE};
    for (const std::string& a : arguments) strings.push_back(a == "OUT" ? output : a);
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::string failing = "SPARKBURN_FAIL_ALLOCATION=" + std::to_string(failAt);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(failing.data());
    envp.push_back(nullptr);
    const int outFd = open(child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = open(child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    child.started = std::chrono::steady_clock::now();
    child.pid = fork();
    if (child.pid == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        execve(SPARKBURN_CLI_PROBE, argv.data(), envp.data());
        _exit(127);
    }
    close(outFd);
    close(errFd);
    return child;
}

// The entries of a folder but . and ..
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

struct Outcome {
    long long failAt = 0;
    bool hung = false;
    int status = -1;  // the exit status, or -1 where a signal ended it
    int signal = 0;
    std::string out, err;
    std::string beside;  // the names the --output file's folder holds after the run
};

// Runs the executable once for every `failAt` in turn, a few at a time; a run still going after
// a generous wait is killed and counted as hung. Each run's "OUT" is a file job.nc of its own,
// holding `earlier` before the run, in a folder of its own under `outputs`.
std::vector<Outcome> RunAll(const std::vector<std::string>& arguments,
                            const std::vector<long long>& failAts, const std::string& captures,
                            const std::string& outputs, const std::string& earlier) {
    std::vector<Outcome> outcomes;
    std::vector<Child> running;
    std::vector<std::string> folders;  // of the running children
    std::size_t next = 0;
    const bool toFile = std::find(arguments.begin(), arguments.end(), "OUT") != arguments.end();
    while (next < failAts.size() || !running.empty()) {
        while (next < failAts.size() && running.size() < kAtOnce) {
            const std::string folder = outputs + "/" + std::to_string(failAts[next]);
            EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
            if (toFile) WriteFile(folder + "/job.nc", earlier);
            running.push_back(Start(arguments, failAts[next++], captures, folder + "/job.nc"));
            folders.push_back(folder);
        }
        for (std::size_t i = 0; i < running.size();) {
            Child& child = running[i];
            int status = 0;
            Outcome outcome;
            outcome.failAt = child.failAt;
            pid_t done = waitpid(child.pid, &status, WNOHANG);
            if (done == 0 && std::chrono::steady_clock::now() - child.started > kGenerous) {
                kill(child.pid, SIGKILL);
                done = waitpid(child.pid, &status, 0);
                outcome.hung = true;
            }
            if (done == 0) {
                ++i;
                continue;
            }
            if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
            const QString folder = QString::fromStdString(folders[i]);
            outcome.out = toFile ? ReadFile(folders[i] + "/job.nc") : ReadFile(child.out);
            outcome.err = ReadFile(child.err);
            outcome.beside = Entries(folder).join(' ').toStdString();
            QFile::remove(QString::fromStdString(child.out));
            QFile::remove(QString::fromStdString(child.err));
            QDir(folder).removeRecursively();
            outcomes.push_back(std::move(outcome));
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            folders.erase(folders.begin() + static_cast<std::ptrdiff_t>(i));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return outcomes;
}

struct Mode {
    const char* name;
    std::vector<std::string> arguments;  // before the picture; "OUT" stands for --output's file
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class AllocationFaults : public ::testing::TestWithParam<Mode> {};

TEST_P(AllocationFaults, EveryFailedAllocationEndsTheRunCleanly) {
    QTemporaryDir captures, outputs;
    ASSERT_TRUE(captures.isValid() && outputs.isValid());
    std::vector<std::string> arguments = GetParam().arguments;
    const bool toFile = std::find(arguments.begin(), arguments.end(), "OUT") != arguments.end();
    arguments.push_back(SPARKBURN_SOURCE_DIR "/examples/board.bmp");
    const std::string earlier = "an earlier program\r\n";
    const std::string capturesPath = captures.path().toStdString();
    const std::string out = outputs.path().toStdString();

    // The run without a failure: its program and summary, and how many allocations it made.
    const std::vector<Outcome> reference = RunAll(arguments, {0}, capturesPath, out, earlier);
    ASSERT_EQ(reference.size(), 1u);
    ASSERT_EQ(reference[0].status, 0) << reference[0].err;
    const std::string& err = reference[0].err;
    const std::size_t countAt = err.rfind("allocations: ");
    ASSERT_NE(countAt, std::string::npos) << err;
    const long long allocations = std::atoll(err.c_str() + countAt + 13);
    const std::string summary = err.substr(0, countAt);
    const std::string program = reference[0].out;
    ASSERT_GT(program.size(), 1000u);
    ASSERT_GT(allocations, 50);

    // Every allocation in turn, and a few past the last (where the count differs by timing).
    std::vector<long long> failAts;
    for (long long n = 1; n <= allocations + 10; ++n) failAts.push_back(n);
    int outOfMemory = 0;
    for (const Outcome& o : RunAll(arguments, failAts, capturesPath, out, earlier)) {
        SCOPED_TRACE(::testing::Message() << "allocation " << o.failAt << " of " << allocations);
        ASSERT_FALSE(o.hung) << "killed after " << kGenerous.count() << " s";
        ASSERT_EQ(o.signal, 0) << o.err;
        if (o.status == 0) {  // the failure was got over: the run as without it
            EXPECT_TRUE(o.out == program) << o.out.size() << " bytes of " << program.size();
            EXPECT_EQ(o.err, summary);
        } else {
            ++outOfMemory;
            EXPECT_EQ(o.status, 70);
            EXPECT_EQ(o.err, "sparkburn-cli: Out of memory\n");
            EXPECT_EQ(o.out, toFile ? earlier : std::string()) << o.out.size() << " bytes";
        }
        EXPECT_EQ(o.beside, toFile ? "job.nc" : "");
    }
    std::printf("%s: %lld allocations, %zu runs: %d out of memory, %zu as without the failure\n",
                GetParam().name, allocations, failAts.size(), outOfMemory,
                failAts.size() - static_cast<std::size_t>(outOfMemory));
    EXPECT_GT(outOfMemory, allocations / 2);
}

INSTANTIATE_TEST_SUITE_P(
    ThreadedRuns, AllocationFaults,
    ::testing::Values(Mode{"standard_output", {"--jobs", "3", "--resolution", "20"}},
                      Mode{"output_file", {"--jobs", "3", "--resolution", "20", "--output", "OUT"}},
                      Mode{"many_jobs", {"--jobs", "16", "--resolution", "10", "--lf"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sparkburn
