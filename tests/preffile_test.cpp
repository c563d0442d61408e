/*
 * Checks how the three preference texts are loaded from and saved to a small Windows-1251 settings
 * file, and which folder that file is placed in. Most tests write raw bytes into a fresh temporary
 * folder, call LoadPrefs or SavePrefs, then compare the resulting texts, the exact bytes left on
 * disk or the message of the PrefFileError. Failing saves are often tried twice, so that a first
 * failure cannot leave anything that changes the second. Tests that depend on file permissions run
 * the call through ErrorOfUnprivileged or hold an UnwritableFolder, since root would pass plain
 * mode bits. The last tests cover the choice of folder and depend on the environment and on where
 * the test program itself lies.
 */
#include "preffile.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cp1251.h"
#include "testfolders.h"

using sparkburn::LoadPrefs;
using sparkburn::PrefFields;
using sparkburn::PrefFileError;
using sparkburn::SavePrefs;
using sparkburn::testing::SetImmutable;
using sparkburn::testing::SmallFileSystem;
using sparkburn::testing::UnwritableFolder;

namespace {

// Turns the UTF-8 literals of the case tables into the bytes the file holds, so the tables stay
// readable while comparisons are made byte for byte.
QByteArray Cp(std::string_view utf8) {
    return sparkburn::EncodeCp1251(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

PrefFields Fields(const char* resolution, const char* spot, const char* burn) {
    return {QString::fromUtf8(resolution), QString::fromUtf8(spot), QString::fromUtf8(burn)};
}

// One string for the three texts, so a single comparison covers them and an empty one stays
// visible: an empty spot shows as "10||300".
std::string Shown(const PrefFields& f) {
    return (f.resolution + u'|' + f.spot + u'|' + f.burn).toStdString();
}

// The path in the byte encoding that system calls such as stat, symlink and mkfifo take.
std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A failed open is reported but does not stop the test; the bytes returned are then empty.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The ASSERTs return from this helper only, so the calling test goes on after a failure that they
// record.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The message of the PrefFileError the action throws, "" when it throws none.
std::string ErrorOf(const std::function<void()>& action) {
    // Other exception types pass through, so an unexpected one is not mistaken for a preference
    // error.
    try {
        action();
    } catch (const PrefFileError& e) {
        return e.what();
    }
    return {};
}

// Root passes every permission check, so as root the action runs in a child process under the
// "nobody" account; its message comes back through a pipe.
std::string ErrorOfUnprivileged(const std::function<void()>& action) {
    if (geteuid() != 0) return ErrorOf(action);
    constexpr uid_t kNobody = 65534;
    // The child writes to fds[1] and the parent reads from fds[0].
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    // The child has its own copy of the test's memory, so only the message gets back. An EXPECT
    // failing inside the action would not count in the parent; the action has to report through
    // its exception.
    if (pid == 0) {
        close(fds[0]);
        // The order matters: groups and group id are changed while the process is still root,
        // because after setuid it has no right to change them.
        const bool dropped =
            setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
        const std::string message = dropped ? ErrorOf(action) : "could not become nobody";
        const bool sent = write(fds[1], message.data(), message.size()) == ssize_t(message.size());
        // _exit skips destructors and exit handlers, so the child neither runs the fixture's
        // clean-up nor carries on with the remaining tests.
        _exit(sent ? 0 : 1);
    }
    // The parent has to close its own writing end, or the read loop would never see the end of the
    // pipe.
    close(fds[1]);
    std::string message;
    char buffer[512];
    // Reads until the child's end closes, so a message longer than the buffer arrives in several
    // pieces.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    // Collects the child and checks that it ended by itself with status 0, so a crash is not taken
    // for an empty message, which would mean success.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return message;
}

// The message for a file that is there but cannot be read or is refused. SavePrefs gives it too,
// since it needs the old contents before it writes.
std::string OpenError(const QString& path, const char* reason) {
    return "Cannot open file \"" + path.toStdString() + "\". " + reason;
}

// The message for a failure to write or make the file, which only saves are expected to give.
std::string CreateError(const QString& path, const char* reason) {
    return "Cannot create file \"" + path.toStdString() + "\". " + reason;
}

// Gives each test its own temporary folder, with pref.ini not yet in it.
class PrefFile : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Some tests take the write permission off the folder. It is given back here, before m_dir is
    // destroyed, because the folder's contents cannot be deleted without it.
    void TearDown() override { chmod(QFile::encodeName(m_dir.path()).constData(), 0700); }

    QString path() const { return m_dir.filePath(QStringLiteral("pref.ini")); }

    QTemporaryDir m_dir;
};

// The expected bytes are spelled out instead of going through Cp, so this test does not rest on
// the encoder that the others use. It fixes the key order, the CRLF line ends and the empty line
// that closes the section.
TEST_F(PrefFile, FreshFileHoldsTheSectionAndThreeKeysInOrder) {
    SavePrefs(path(), Fields("7", "600", "300"));
    // "[искрение]", "разрешение=7", "пятно=600", "подгорание=300", "" in Windows-1251.
    const QByteArray expected(
        "[\xe8\xf1\xea\xf0\xe5\xed\xe8\xe5]\r\n"
        "\xf0\xe0\xe7\xf0\xe5\xf8\xe5\xed\xe8\xe5=7\r\n"
        "\xef\xff\xf2\xed\xee=600\r\n"
        "\xef\xee\xe4\xe3\xee\xf0\xe0\xed\xe8\xe5=300\r\n"
        "\r\n");
    EXPECT_EQ(ReadBytes(path()), expected);
}

TEST_F(PrefFile, SavedTextsAreLoadedBackAsTyped) {
    // None of the three is a plain integer: the decimal comma and the "$" must come back as typed,
    // which shows that the texts are stored without being parsed.
    const PrefFields typed = Fields("1,5", " абв ё", "$1F");
    SavePrefs(path(), typed);
    // Blanks around a value are not kept by the file.
    EXPECT_EQ(Shown(LoadPrefs(path())), "1,5|абв ё|$1F");
}

// One file text and the three fields expected from it, in the form Shown gives.
struct LoadCase {
    const char* name;
    const char* file;  // nullptr: no file at all
    const char* expected;
};

// The defaults are 10, 400 and 300. Section and key names match in any case and with blanks around
// them. Of two sections with the same name the last one counts alone: spot 1 stands in the first,
// so the result is "2|400|300" and not "2|1|300". A key with nothing after "=" gives an empty
// text, not the default.
const LoadCase kLoadCases[] = {
    {"missing_file", nullptr, "10|400|300"},
    {"empty_file", "", "10|400|300"},
    {"other_section_only", "[другое]\r\nпятно=1\r\n", "10|400|300"},
    {"spot_abc", "[искрение]\r\nпятно=abc\r\n", "10|abc|300"},
    {"empty_value_is_not_missing", "[искрение]\r\nпятно=\r\n", "10||300"},
    {"other_case_and_blanks", "[ ИСКРЕНИЕ ]\n ПЯТНО = 5 \nРазрешение\t=\t8", "8|5|300"},
    {"last_duplicate_section", "[искрение]\r\nпятно=1\r\n[Искрение]\r\nразрешение=2", "2|400|300"},
    {"last_duplicate_key", "[искрение]\r\nподгорание=1\r\nподгорание=2", "10|400|2"},
    {"density_is_not_a_setting", "[искрение]\r\nплотность=5\r\n", "10|400|300"},
};

class PrefLoad : public PrefFile, public testing::WithParamInterface<LoadCase> {};

TEST_P(PrefLoad, FieldsGetTheFileTextsOrTheDefaults) {
    const LoadCase& c = GetParam();
    // For nullptr nothing is written, so the load meets a path with no file.
    if (c.file) WriteBytes(path(), Cp(c.file));
    EXPECT_EQ(Shown(LoadPrefs(path())), c.expected);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PrefLoad, testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole file before and after a save of the fields a, b and c.
struct SaveCase {
    const char* name;
    const char* before;
    const char* after;
};

// A key already in the section keeps its place but is written in the standard spelling; missing
// keys are added at the section's end in the order resolution, spot, burn. The section header
// keeps its own spelling, unknown keys and lines without "=" stay, and comments go. An empty line
// follows each section. With duplicates the last section or key takes the new value and the
// earlier one keeps its old text.
const SaveCase kSaveCases[] = {
    {"respelled_in_place_others_kept",
     "; comment\r\n[другое]\r\nx = 1\r\n\r\n[ИСКРЕНИЕ]\r\n ПЯТНО = 5 \r\nключ=z\r\nбез ключа\r\n",
     "[другое]\r\nx=1\r\n\r\n"
     "[ИСКРЕНИЕ]\r\nпятно=b\r\nключ=z\r\nбез ключа\r\nразрешение=a\r\nподгорание=c\r\n\r\n"},
    {"new_section_after_unknown_ones", "[один]\r\nk=1\r\n[два]\r\n",
     "[один]\r\nk=1\r\n\r\n[два]\r\n\r\n[искрение]\r\nразрешение=a\r\nпятно=b\r\nподгорание="
     "c\r\n\r\n"},
    {"both_duplicate_sections_kept_last_written",
     "[искрение]\r\nпятно=1\r\n[Искрение]\r\nразрешение=2\r\n",
     "[искрение]\r\nпятно=1\r\n\r\n[Искрение]\r\nразрешение=a\r\nпятно=b\r\nподгорание=c\r\n\r\n"},
    {"last_duplicate_key_replaced", "[искрение]\r\nпятно=1\r\nпятно=2\r\n",
     "[искрение]\r\nпятно=1\r\nпятно=b\r\nразрешение=a\r\nподгорание=c\r\n\r\n"},
};

class PrefSave : public PrefFile, public testing::WithParamInterface<SaveCase> {};

// The full bytes are compared, so a change in spacing, order or line ends fails as well as a wrong
// value.
TEST_P(PrefSave, RewritesTheWholeFile) {
    const SaveCase& c = GetParam();
    WriteBytes(path(), Cp(c.before));
    SavePrefs(path(), Fields("a", "b", "c"));
    EXPECT_EQ(ReadBytes(path()), Cp(c.after));
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefSave, testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefFile, CharacterTheCodePageLacksIsSavedAsQuestionMark) {
    // Windows-1251 has the euro sign but not the Japanese character. The replacement is lossy: a
    // later load gives "?", not what was typed.
    SavePrefs(path(), Fields("7€", "日", "300"));
    EXPECT_EQ(ReadBytes(path()),
              Cp("[искрение]\r\nразрешение=7€\r\nпятно=?\r\nподгорание=300\r\n\r\n"));
    EXPECT_EQ(Shown(LoadPrefs(path())), "7€|?|300");
}

TEST_F(PrefFile, FolderNamedPrefIniCannotBeOpened) {
    // A folder takes the file's name, so the path exists but cannot be read as a file; both calls
    // must fail and leave it a folder.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("pref.ini")));
    const std::string expected = OpenError(path(), "Is a directory");
    EXPECT_EQ(ErrorOf([&] { LoadPrefs(path()); }), expected);
    EXPECT_EQ(ErrorOf([&] { SavePrefs(path(), Fields("1", "2", "3")); }), expected);
    EXPECT_TRUE(QFileInfo(path()).isDir());
    // The message names the full path even when given a relative one.
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process, so it is set back right after the call and
    // before the check.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const std::string relative = ErrorOf([] { LoadPrefs(QStringLiteral("pref.ini")); });
    QDir::setCurrent(before);
    EXPECT_EQ(relative, expected);
}

TEST_F(PrefFile, UnreadableFileCannotBeOpenedAndIsNotOverwritten) {
    const QByteArray old = Cp("[искрение]\r\nпятно=1\r\n");
    WriteBytes(path(), old);
    // The temporary folder is private to its owner. It is opened for passing through, so that
    // "nobody" is stopped by the file's own mode 0000 and not by the folder.
    chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    chmod(QFile::encodeName(path()).constData(), 0000);
    const std::string expected = OpenError(path(), "Permission denied");
    EXPECT_EQ(ErrorOfUnprivileged([&] { LoadPrefs(path()); }), expected);
    // The save gives the open error, not the create error: it stops when it cannot read the old
    // text, whose other sections and keys would otherwise be lost.
    EXPECT_EQ(ErrorOfUnprivileged([&] { SavePrefs(path(), Fields("1", "2", "3")); }), expected);
    // Makes the file readable again for the comparison when the tests run as an ordinary user.
    chmod(QFile::encodeName(path()).constData(), 0600);
    EXPECT_EQ(ReadBytes(path()), old);
}

TEST_F(PrefFile, SaveIntoMissingPlaceFailsEveryTime) {
    // An ordinary file named "plain" stands where the second case expects a folder.
    QFile blocker(m_dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* name;
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {"folder_missing", m_dir.filePath(QStringLiteral("none/pref.ini")),
         "No such file or directory"},
        {"folder_is_a_file", m_dir.filePath(QStringLiteral("plain/pref.ini")), "Not a directory"},
    };
    for (const Case& c : cases) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(ErrorOf([&] { SavePrefs(c.path, Fields("1", "2", "3")); }),
                      CreateError(c.path, c.reason))
                << c.name << " attempt " << attempt;
        }
        // For a load both places simply hold no file, so it gives the defaults where the save
        // fails.
        EXPECT_EQ(Shown(LoadPrefs(c.path)), "10|400|300") << c.name;
    }
}

// Run as an ordinary user, the 0755 folder does accept new files, so replacing the file by a
// rename would succeed. The save must respect the file's own read-only mode all the same.
TEST_F(PrefFile, UnwritableFileIsLeftByteForByteOnEveryAttempt) {
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        std::string reason;
    };
    const Case cases[] = {
        {"read_only_file", 0755, 0444, "Permission denied"},
        {"read_only_file_in_read_only_folder", 0555, 0444, "Permission denied"},
    };
    const QByteArray old = Cp("[искрение]\r\nпятно=1\r\n; kept as is\r\n");
    const QByteArray folder = QFile::encodeName(m_dir.path());
    const QByteArray file = QFile::encodeName(path());
    for (const Case& c : cases) {
        // The case before may have left the folder read-only, which would stop both the removal
        // and the new file.
        chmod(folder.constData(), 0700);
        QFile::remove(path());
        WriteBytes(path(), old);
        // The modes are set only after the bytes are written, since a read-only file could not be
        // filled afterwards.
        chmod(file.constData(), c.fileMode);
        chmod(folder.constData(), c.folderMode);
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(ErrorOfUnprivileged([&] { SavePrefs(path(), Fields("1", "2", "3")); }),
                      CreateError(path(), c.reason.c_str()))
                << c.name << " attempt " << attempt;
        }
        EXPECT_EQ(ReadBytes(path()), old) << c.name;
        // Hidden files are listed too, so a temporary file left by the failed save would show up.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pref.ini"})
            << c.name;
    }
}

TEST_F(PrefFile, ImmutableFileIsLeftByteForByte) {
    const QByteArray old = Cp("[искрение]\r\nпятно=1\r\n");
    WriteBytes(path(), old);
    // Setting the flag needs a privilege and a file system that supports it, so the test is
    // skipped where that fails.
    if (!SetImmutable(Native(path()), true))
        GTEST_SKIP() << "cannot make a file immutable here (needs CAP_LINUX_IMMUTABLE)";
    const std::string immutable = Native(path());
    // Clears the flag on every way out of the test, before the temporary folder is removed, since
    // an immutable file cannot be deleted. The string it points to is declared first and so
    // outlives it.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> release(
        &immutable, [](const std::string* p) { SetImmutable(*p, false); });
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string message = ErrorOf([&] { SavePrefs(path(), Fields("1", "2", "3")); });
        EXPECT_EQ(message, CreateError(path(), "Operation not permitted")) << "attempt " << attempt;
    }
    EXPECT_EQ(ReadBytes(path()), old);
}

// Neither a pipe nor a device is read (a pipe would block, a device never end) or replaced.
TEST_F(PrefFile, PipeOrDeviceIsRefusedAtOnceAndLeftAsItIs) {
    struct Case {
        const char* name;
        // Makes the special file at the given path and returns 0 on success, as mkfifo and symlink
        // do.
        std::function<int(const char*)> make;
        const char* reason;
        const char* stillThere;  // what must still be a pipe or device afterwards
    };
    const Case cases[] = {
        {"named_pipe", [](const char* p) { return mkfifo(p, 0600); }, "Is a named pipe", nullptr},
        {"link_to_dev_null", [](const char* p) { return symlink("/dev/null", p); }, "Is a device",
         "/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the pipe or link of the case before; for a link this takes the link and not what
        // it points to.
        QFile::remove(path());
        ASSERT_EQ(c.make(Native(path()).c_str()), 0) << std::strerror(errno);
        EXPECT_EQ(ErrorOf([&] { LoadPrefs(path()); }), OpenError(path(), c.reason));
        // A save is refused with the open error as well, before anything is written.
        EXPECT_EQ(ErrorOf([&] { SavePrefs(path(), Fields("1", "2", "3")); }),
                  OpenError(path(), c.reason));
        struct stat info {};
        // stat follows links, so for the link the device is named directly: the path itself could
        // have been replaced without the device changing. For the pipe the path is what must not
        // have become a regular file.
        ASSERT_EQ(stat(c.stillThere ? c.stillThere : Native(path()).c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode));
    }
}

// A link is followed to its file, which is written; the link stays a link.
TEST_F(PrefFile, LinkIsWrittenThroughToItsFile) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("elsewhere")));
    struct Case {
        const char* name;
        const char* before;  // nullptr: the link names no file yet
        const char* after;
    };
    const Case cases[] = {
        {"file", "[искрение]\r\nпятно=1\r\n",
         "[искрение]\r\nпятно=b\r\nразрешение=a\r\nподгорание=c\r\n\r\n"},
        {"no_file_yet", nullptr, "[искрение]\r\nразрешение=a\r\nпятно=b\r\nподгорание=c\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = m_dir.filePath(QStringLiteral("elsewhere/") + c.name);
        if (c.before) WriteBytes(target, Cp(c.before));
        // Takes away the link of the case before, while the file it led to stays.
        QFile::remove(path());
        ASSERT_EQ(symlink(Native(target).c_str(), Native(path()).c_str()), 0);
        SavePrefs(path(), Fields("a", "b", "c"));
        // A plain file put in the link's place would have no link target, so this fails if the
        // save replaced the link.
        EXPECT_EQ(QFileInfo(path()).symLinkTarget(), target);
        EXPECT_EQ(ReadBytes(target), Cp(c.after));
    }
}

// A link that names a file in a missing folder (pref.ini -> sub/none.ini) is neither replaced
// by a plain file nor given its folder: the save names the file it cannot make.
TEST_F(PrefFile, LinkIntoAMissingFolderFailsAndStaysALink) {
    struct Case {
        const char* name;
        QString link;  // as stored in the link
    };
    const Case cases[] = {
        {"relative", QStringLiteral("sub/none.ini")},
        {"absolute", m_dir.filePath(QStringLiteral("sub/none.ini"))},
        {"through_a_second_link", QStringLiteral("second")},
    };
    // A relative link is resolved from the folder it lies in, so "second" leads to the same
    // missing file as the other two cases.
    ASSERT_EQ(symlink("sub/none.ini", Native(m_dir.filePath(QStringLiteral("second"))).c_str()), 0);
    const QString target = m_dir.filePath(QStringLiteral("sub/none.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        ASSERT_EQ(symlink(Native(c.link).c_str(), Native(path()).c_str()), 0);
        EXPECT_EQ(Shown(LoadPrefs(path())), "10|400|300") << "no file yet";
        for (int attempt = 0; attempt < 2; ++attempt) {
            // In each case the message names the file at the end of the links, not pref.ini.
            EXPECT_EQ(ErrorOf([&] { SavePrefs(path(), Fields("a", "b", "c")); }),
                      CreateError(target, "No such file or directory"))
                << "attempt " << attempt;
        }
        EXPECT_TRUE(QFileInfo(path()).isSymLink());
        // The missing folder must not be made as a side effect of a failed save.
        EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("sub"))));
        // QDir::System is needed because Qt leaves broken links out of the list without it; an
        // extra name would be a leftover temporary file.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{"pref.ini", "second"}));
    }
}

// A folder that is missing because it could not be made (as ~/.config with HOME unset or "/")
// gives the reason it could not be made.
TEST_F(PrefFile, MissingFolderThatCannotBeMadeGivesTheReason) {
    // Mode 0555 keeps new folders from being made here. A plain report would be "No such file or
    // directory"; the expected text is the cause behind it.
    chmod(QFile::encodeName(m_dir.path()).constData(), 0555);
    struct Case {
        const char* name;
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {"one_folder_missing", m_dir.filePath(QStringLiteral("config/pref.ini")),
         "Permission denied"},
        {"two_folders_missing", m_dir.filePath(QStringLiteral("config/sparkburn/pref.ini")),
         "Permission denied"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOfUnprivileged([&] { SavePrefs(c.path, Fields("1", "2", "3")); }),
                  CreateError(c.path, c.reason))
            << c.name;
    }
}

// Where the folder takes no new file, so no temporary either, a writable file is rewritten in
// place, shorter than before.
TEST_F(PrefFile, WritableFileInUnwritableFolderIsWrittenInPlace) {
    // The old text is longer than the new one, so a rewrite that did not cut the file would leave
    // its tail behind.
    WriteBytes(path(), Cp("[искрение]\r\nпятно=1\r\n; a comment longer than what replaces it\r\n"));
    // The inode number is kept for later: writing in place preserves it, while a new file renamed
    // over the old one would have another.
    struct stat before {};
    ASSERT_EQ(stat(Native(path()).c_str(), &before), 0);
    const UnwritableFolder folder(Native(m_dir.path()));
    if (!folder.made()) GTEST_SKIP() << folder.whyNot();
    SavePrefs(path(), Fields("a", "b", "c"));
    EXPECT_EQ(ReadBytes(path()),
              Cp("[искрение]\r\nпятно=b\r\nразрешение=a\r\nподгорание=c\r\n\r\n"));
    struct stat after {};
    ASSERT_EQ(stat(Native(path()).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pref.ini"});
}

// A save that runs out of space says so in the system's words and leaves the old file.
TEST_F(PrefFile, FullDiskLeavesTheOldFileByteForByte) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("disk")));
    const QString disk = m_dir.filePath(QStringLiteral("disk"));
    // A file system of 64 KiB (64 << 10 = 65536 bytes), small enough to be filled at once.
    const SmallFileSystem small(Native(disk), 64 << 10);
    if (!small.mounted()) GTEST_SKIP() << small.whyNot();
    const QString pref = disk + QStringLiteral("/pref.ini");
    const QByteArray old = Cp("[искрение]\r\nпятно=1\r\n");
    WriteBytes(pref, old);
    // Filled after the old file is written, so that file has its space and the save finds none
    // left.
    ASSERT_TRUE(small.fill("filler"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(ErrorOf([&] { SavePrefs(pref, Fields("1", "2", "3")); }),
                  CreateError(pref, "No space left on device"))
            << "attempt " << attempt;
    }
    EXPECT_EQ(ReadBytes(pref), old);
    // Nothing but the two known files may remain, so a half-written temporary file has to be gone.
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "pref.ini"}));
}

// The text ends at the first NUL and is read only that far, so a huge sparse file (NULs but for
// its first lines) loads and saves as its text; a text beyond 1 MiB is refused both ways and the
// file left alone, as an unreadable one is.
TEST_F(PrefFile, TextEndsAtItsFirstNulAndAtMostOneMebibyte) {
    // The limit counts the bytes before the first NUL. The filler is semicolons, which read as a
    // comment line, so the spot stays 5 at any length. With 1048576 bytes of text the file is
    // accepted, with one more it is refused, whether or not a NUL follows.
    constexpr qsizetype kMiB = qsizetype(1) << 20;
    const QByteArray entry = Cp("[искрение]\r\nпятно=5\r\n");
    const QByteArray saved = Cp("[искрение]\r\nпятно=b\r\nразрешение=a\r\nподгорание=c\r\n\r\n");
    const std::string tooLarge = "File too large (more than 1 MiB before its first NUL byte)";
    struct Case {
        const char* name;
        QByteArray text;
        off_t sparseSize;    // the file then extended to this size with a hole; 0: not
        const char* loaded;  // nullptr: the load fails with tooLarge
    };
    const Case cases[] = {
        {"sparse_64_GiB", entry, off_t(64) << 30, "10|5|300"},
        {"nul_in_the_middle", entry + QByteArray("\0", 1) + Cp("разрешение=9\r\n"), 0, "10|5|300"},
        {"exactly_1_MiB", entry + QByteArray(kMiB - entry.size(), ';'), 0, "10|5|300"},
        {"nul_right_after_1_MiB", entry + QByteArray(kMiB - entry.size(), ';') + '\0', 0,
         "10|5|300"},
        {"nul_1_byte_too_late", entry + QByteArray(kMiB + 1 - entry.size(), ';') + '\0', 0,
         nullptr},
        {"over_1_MiB", entry + QByteArray(kMiB, ';'), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path(), c.text);
        if (c.sparseSize > 0) {
            // Extends the file with a hole that reads as NULs and takes almost no disk space, so
            // the text ends where the written bytes end.
            ASSERT_EQ(truncate(Native(path()).c_str(), c.sparseSize), 0);
        }
        if (!c.loaded) {
            const std::string expected = OpenError(path(), tooLarge.c_str());
            EXPECT_EQ(ErrorOf([&] { LoadPrefs(path()); }), expected);
            EXPECT_EQ(ErrorOf([&] { SavePrefs(path(), Fields("a", "b", "c")); }), expected);
            // A refused file must still hold the bytes it had before the two calls.
            EXPECT_EQ(ReadBytes(path()), c.text);
            continue;
        }
        EXPECT_EQ(Shown(LoadPrefs(path())), c.loaded);
        // An empty string means that nothing was thrown; any message would be shown in the
        // failure.
        EXPECT_EQ(ErrorOf([&] { SavePrefs(path(), Fields("a", "b", "c")); }), "");
        // comments and what follows the NUL are not written back
        ASSERT_EQ(QFileInfo(path()).size(), saved.size());
        // Read only after the size has been checked, as a file still 64 GiB long would otherwise
        // be loaded into memory whole.
        EXPECT_EQ(ReadBytes(path()), saved);
    }
}

// In place on a full disk: nothing is written unless the whole new text has its blocks, so the
// old text stays whole (it once kept 31 digits of a long resolution and lost the other keys).
TEST_F(PrefFile, InPlaceSaveOnAFullDiskLeavesTheOldText) {
    // Two conditions are combined: the folder takes no new file, which forces the save to write in
    // place, and the disk has no free blocks. The old file has to be written before either is set
    // up.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("disk")));
    const QString disk = m_dir.filePath(QStringLiteral("disk"));
    const SmallFileSystem small(Native(disk), 64 << 10);
    if (!small.mounted()) GTEST_SKIP() << small.whyNot();
    ASSERT_TRUE(QDir(disk).mkdir(QStringLiteral("conf")));
    const QString pref = disk + QStringLiteral("/conf/pref.ini");
    const QByteArray old = Cp("[искрение]\r\nпятно=1\r\nразрешение=2\r\n");
    WriteBytes(pref, old);
    ASSERT_TRUE(small.fill("filler"));
    const UnwritableFolder folder(Native(disk + QStringLiteral("/conf")));
    if (!folder.made()) GTEST_SKIP() << folder.whyNot();
    // more than the one page the old file has
    const std::string digits(5000, '7');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The 5000 digits need more than the one 4096-byte page, so new blocks are wanted and none
        // can be had.
        EXPECT_EQ(ErrorOf([&] { SavePrefs(pref, Fields(digits.c_str(), "2", "3")); }),
                  CreateError(pref, "No space left on device"))
            << "attempt " << attempt;
    }
    EXPECT_EQ(ReadBytes(pref), old);
    // a text that fits the blocks the file has is still written in place
    SavePrefs(pref, Fields("20", "2", "3"));
    // The second save succeeds on the same full disk because its short text fits in space the file
    // already owns.
    EXPECT_EQ(Shown(LoadPrefs(pref)), "20|2|3");
}

// Beside the executable where a user can write there; else, and always for an installed
// program (here a temporary prefix laid out as cmake --install does, standing in for /usr),
// in the user's own folder.
TEST_F(PrefFile, PlaceIsBesideTheExecutableWhenWritableElseTheUserFolder) {
    // The installed layout decides first: even a writable pref.ini beside the program is passed
    // over. Otherwise either a writable folder or a writable file already in it is enough to stay
    // beside the executable.
    struct Case {
        const char* name;
        bool folderWritable;
        bool fileThere;  // a writable pref.ini already beside the executable
        bool installed;  // PREFIX/bin with PREFIX/share/applications/sparkburn.desktop
        bool beside;
    };
    const Case cases[] = {
        {"writable_folder", true, false, false, true},
        {"installed_writable_folder", true, false, true, false},
        {"installed_writable_file", true, true, true, false},
        {"unwritable_folder", false, false, false, false},
        {"unwritable_folder_writable_file", false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folders, so files and modes from one cannot affect the next.
        const QString prefix = m_dir.filePath(QStringLiteral("prefix_") + c.name);
        const QString bin = c.installed ? prefix + "/bin" : prefix + "/app";
        const QString user = m_dir.filePath(QStringLiteral("config_") + c.name + "/sparkburn");
        ASSERT_TRUE(QDir().mkpath(bin));
        if (c.installed) {
            ASSERT_TRUE(QDir().mkpath(prefix + "/share/applications"));
            // The desktop file is empty: its presence at this place under the prefix is what marks
            // an installed program.
            WriteBytes(prefix + "/share/applications/sparkburn.desktop", "");
        }
        if (c.fileThere) WriteBytes(bin + "/pref.ini", "");
        // Declared outside the if so that the folder stays unwritable while the path is chosen and
        // the file is saved and loaded.
        std::optional<UnwritableFolder> unwritable;
        if (!c.folderWritable) {
            unwritable.emplace(Native(bin));
            // A skip ends the whole test, not just this round; the unwritable cases stand last in
            // the table, so the others have run by then.
            if (!unwritable->made()) GTEST_SKIP() << unwritable->whyNot();
        }
        const QString chosen = sparkburn::PrefPathIn(bin, user);
        EXPECT_EQ(chosen.toStdString(), ((c.beside ? bin : user) + "/pref.ini").toStdString());
        // The user folder has not been made by the test, so the choice of path and the save must
        // between them see that it exists.
        SavePrefs(chosen, Fields("a", "b", "c"));
        EXPECT_EQ(Shown(LoadPrefs(chosen)), "a|b|c");
        if (c.installed && !c.fileThere) {
            // Trying whether the folder is writable must not leave a pref.ini in an installed
            // program's folder.
            EXPECT_FALSE(QFileInfo::exists(bin + "/pref.ini"));
        }
    }
}

TEST(UserPrefFolder, IsXdgConfigHomeWhenAbsoluteElseDotConfig) {
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // qgetenv gives an empty array both for an unset and for an empty variable, so this is needed
    // to restore the right one of the two.
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    struct Case {
        const char* name;
        const char* xdg;  // nullptr: unset
        QString expected;
    };
    const QString dotConfig = QDir::homePath() + "/.config/sparkburn";
    const Case cases[] = {
        {"set", "/srv/conf", QStringLiteral("/srv/conf/sparkburn")},
        {"unset", nullptr, dotConfig},
        {"empty", "", dotConfig},
        {"relative_is_ignored", "conf", dotConfig},
    };
    for (const Case& c : cases) {
        // The empty and the unset variable are separate cases with the same result; a relative
        // value such as "conf" counts as unset too.
        if (c.xdg)
            qputenv("XDG_CONFIG_HOME", c.xdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
        // An EXPECT and not an ASSERT, so that a failure still reaches the lines that restore the
        // variable for later tests.
        EXPECT_EQ(sparkburn::UserPrefFolder(), c.expected) << c.name;
    }
    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", config);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

TEST(DefaultPrefPath, IsBesideTheExecutableWhereTheUserCanWrite) {
    // QCoreApplication keeps references to argc and argv, so both are locals declared before it
    // and live longer.
    int argc = 1;
    char name[] = "preffile_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    // The link /proc/self/exe leads to the running program, so the folder is right however the
    // test was started.
    const QString folder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    // The expected place depends on the machine: the build folder is normally writable, but the
    // test also holds where it is not.
    const bool writable = access(QFile::encodeName(folder).constData(), W_OK) == 0;
    EXPECT_EQ(sparkburn::DefaultPrefPath(),
              (writable ? folder : sparkburn::UserPrefFolder()) + "/pref.ini");
}

}  // namespace
