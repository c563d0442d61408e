// sparkburn-cli's outputs on disk: all or nothing over failing writes, flushes and renames, an
// interrupt at any step, a full disk, names as bytes, links, pipes and standard output.

#include "outputfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "clitestkit.h"
#include "interrupts.h"
#include "testfolders.h"

namespace sparkburn {
namespace {

using namespace test;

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
        WriteBytes(temp("p.png"), "earlier preview");
        std::ostringstream err;
        EXPECT_EQ(
            RunCommandLine({"--preview", temp("p.png"), kData + "two_sparks.bmp"}, *c.out, err),
            kExitCannotWrite);
        EXPECT_EQ(LinesOf(err.str()), std::vector<std::string>{c.message});
        EXPECT_EQ(ReadBytes(temp("p.png")), "earlier preview");
    }
}

// What the failing calls do: this many writes, flushes and renames pass, then each fails with
// errno.
int g_writesLeft = 0;
int g_syncsLeft = 0;
int g_renamesLeft = 0;
int g_error = 0;

ssize_t FailingWrite(int fd, const void* data, size_t size) {
    if (g_writesLeft-- > 0) return ::write(fd, data, size);
    errno = g_error;
    return -1;
}

int FailingSync(int fd) {
    if (g_syncsLeft-- > 0) return ::fsync(fd);
    errno = g_error;
    return -1;
}

int FailingRename(const char* from, const char* to) {
    if (g_renamesLeft-- > 0) return ::rename(from, to);
    errno = g_error;
    return -1;
}

// A file system without hard links, whose swaps of two names fail after this many.
int g_exchangesLeft = 0;

int RefusedLink(const char*, const char*) {
    errno = EPERM;
    return -1;
}

int FailingExchange(const char* a, const char* b) {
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
        {"program_swap_after_the_preview_was_swapped_without_links", 9, 9, 9, EBUSY, "out.nc", true,
         1},
    };
    const std::string program = "G21\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(temp("p.png"), "earlier preview");
        WriteBytes(temp("out.nc"), "earlier program");
        g_writesLeft = c.writesLeft;
        g_syncsLeft = c.syncsLeft;
        g_renamesLeft = c.renamesLeft;
        g_exchangesLeft = c.exchangesLeft;
        g_error = c.error;
        std::string message;
        try {
            OutputFiles outputs({FailingWrite, FailingSync, FailingRename, ::fallocate,
                                 c.linksRefused ? RefusedLink : ::link, FailingExchange});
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

bool InterruptAtThisStep() {
    if (--g_interruptAt != 0) return false;
    kill(getpid(), SIGTERM);
    // until the interrupt's thread has taken it, and a little more, so that an interrupt that
    // did not wait for the renames would be seen at work
    for (sigset_t pending; sigpending(&pending) == 0 && sigismember(&pending, SIGTERM);)
        sched_yield();
    usleep(20000);
    return true;
}

ssize_t InterruptingWrite(int fd, const void* data, size_t size) {
    if (InterruptAtThisStep()) {
        for (;;) pause();  // what the interrupt leaves is the outcome
    }
    return ::write(fd, data, size);
}

int InterruptingRename(const char* from, const char* to) {
    const int renamed = ::rename(from, to);
    InterruptAtThisStep();
    return renamed;
}

int InterruptingExchange(const char* a, const char* b) {
    const int swapped = ExchangeNames(a, b);
    InterruptAtThisStep();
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
        WriteBytes(temp("p.png"), "earlier preview");
        WriteBytes(temp("out.nc"), "earlier program");
        const std::string preview = QFile::encodeName(temp("p.png")).toStdString();
        const std::string program = QFile::encodeName(temp("out.nc")).toStdString();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            WatchInterrupts();
            g_interruptAt = c.interruptAt;
            OutputFiles outputs({InterruptingWrite, ::fsync, InterruptingRename, ::fallocate,
                                 c.linksRefused ? RefusedLink : ::link, InterruptingExchange});
            outputs.addFile(preview, {"new preview"});
            outputs.addFile(program, {"new program"});
            outputs.commit();
            for (;;) pause();
        }
        const int status = WaitBounded(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(ReadBytes(temp("p.png")), c.allNew ? "new preview" : "earlier preview");
        EXPECT_EQ(ReadBytes(temp("out.nc")), c.allNew ? "new program" : "earlier program");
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
        WriteBytes(temp("p.png"), "earlier preview");
        WriteBytes(temp("out.nc"), "earlier program");
        g_writesLeft = c.writesLeft;
        g_syncsLeft = c.syncsLeft;
        g_renamesLeft = 9;
        g_error = c.error;
        std::string message;
        try {
            OutputFiles outputs({FailingWrite, FailingSync, FailingRename});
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
    WriteBytes(temp("out.nc"), "a longer earlier program");
    OutputFiles outputs;
    outputs.openProgram(QFile::encodeName(temp("out.nc")).toStdString());
    outputs.writeProgram("G21\r\n");
    outputs.writeProgram("G90\r\n");
    outputs.addFile(QFile::encodeName(temp("p.png")).toStdString(), {"PNG"});
    EXPECT_EQ(ReadBytes(temp("out.nc")), "a longer earlier program");  // until the commit
    outputs.commit();
    EXPECT_EQ(ReadBytes(temp("out.nc")), "G21\r\nG90\r\n");
    EXPECT_EQ(ReadBytes(temp("p.png")), "PNG");
}

// The same on a real full disk: the system's reason, both earlier files whole.
TEST_F(CliTest, FullDiskKeepsBothEarlierFiles) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("disk"));
    const sparkburn::testing::SmallFileSystem small(QFile::encodeName(temp("disk")).toStdString(),
                                                    64 << 10);
    if (!small.mounted()) GTEST_SKIP() << small.whyNot();
    WriteBytes(temp("disk/out.nc"), "earlier program");
    WriteBytes(temp("disk/p.png"), "earlier preview");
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
            LinesOf(result.err),
            std::vector<std::string>{"sparkburn-cli: Cannot create file \"" +
                                     c.failing.toStdString() + "\". No space left on device"});
        EXPECT_EQ(ReadBytes(out), "earlier program");
        EXPECT_EQ(ReadBytes(preview), "earlier preview");
        EXPECT_EQ(QDir(temp("disk")).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"filler", "out.nc", "p.png"}));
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

    WriteBytes(temp("bad.bmp"), ReadBytes(kData + "two_sparks.bmp"));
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
        WriteBytes(temp("kept.nc"), "earlier program\r\n");
        const CliResult result = run(QStringList{"--output", temp("kept.nc")} << c.arguments);
        EXPECT_NE(result.status, kExitOk);
        EXPECT_EQ(ReadBytes(temp("kept.nc")), "earlier program\r\n");
    }
}

TEST_F(CliTest, OutputFileReplacedWhole) {
    WriteBytes(temp("out.nc"), std::string(100000, 'x'));  // longer than the new program
    const CliResult result = run({"--output", temp("out.nc"), kData + "two_sparks.bmp"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(temp("out.nc")), kTwoSparks);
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
            EXPECT_EQ(ReadBytes(target), kTwoSparks);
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

}  // namespace
}  // namespace sparkburn
