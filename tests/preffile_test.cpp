#include "preffile.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <string_view>

#include "cp1251.h"

using sparkburn::LoadPrefs;
using sparkburn::PrefFields;
using sparkburn::PrefFileError;
using sparkburn::SavePrefs;

namespace {

QByteArray cp(std::string_view utf8) {
    return sparkburn::encodeCp1251(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

PrefFields fields(const char* resolution, const char* spot, const char* burn) {
    return {QString::fromUtf8(resolution), QString::fromUtf8(spot), QString::fromUtf8(burn)};
}

std::string shown(const PrefFields& f) {
    return (f.resolution + u'|' + f.spot + u'|' + f.burn).toStdString();
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The message of the PrefFileError the action throws, "" when it throws none.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PrefFileError& e) {
        return e.what();
    }
    return {};
}

// Root passes every permission check, so as root the action runs in a child process under the
// "nobody" account; its message comes back through a pipe.
std::string errorOfUnprivileged(const std::function<void()>& action) {
    if (geteuid() != 0) return errorOf(action);
    constexpr uid_t kNobody = 65534;
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const bool dropped =
            setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
        const std::string message = dropped ? errorOf(action) : "could not become nobody";
        const bool sent = write(fds[1], message.data(), message.size()) == ssize_t(message.size());
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return message;
}

std::string openError(const QString& path, const char* reason) {
    return "Cannot open file \"" + path.toStdString() + "\". " + reason;
}

std::string createError(const QString& path, const char* reason) {
    return "Cannot create file \"" + path.toStdString() + "\". " + reason;
}

class PrefFile : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override { chmod(QFile::encodeName(m_dir.path()).constData(), 0700); }

    QString path() const { return m_dir.filePath(QStringLiteral("pref.ini")); }

    QTemporaryDir m_dir;
};

TEST_F(PrefFile, FreshFileHoldsTheSectionAndThreeKeysInOrder) {
    SavePrefs(path(), fields("7", "600", "300"));
    // "[искрение]", "разрешение=7", "пятно=600", "подгорание=300", "" in Windows-1251.
    const QByteArray expected(
        "[\xe8\xf1\xea\xf0\xe5\xed\xe8\xe5]\r\n"
        "\xf0\xe0\xe7\xf0\xe5\xf8\xe5\xed\xe8\xe5=7\r\n"
        "\xef\xff\xf2\xed\xee=600\r\n"
        "\xef\xee\xe4\xe3\xee\xf0\xe0\xed\xe8\xe5=300\r\n"
        "\r\n");
    EXPECT_EQ(readBytes(path()), expected);
}

TEST_F(PrefFile, SavedTextsAreLoadedBackAsTyped) {
    const PrefFields typed = fields("1,5", " абв ё", "$1F");
    SavePrefs(path(), typed);
    // Blanks around a value are not kept by the file.
    EXPECT_EQ(shown(LoadPrefs(path())), "1,5|абв ё|$1F");
}

struct LoadCase {
    const char* name;
    const char* file;  // nullptr: no file at all
    const char* expected;
};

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
    if (c.file) writeBytes(path(), cp(c.file));
    EXPECT_EQ(shown(LoadPrefs(path())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefLoad, testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SaveCase {
    const char* name;
    const char* before;
    const char* after;
};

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

TEST_P(PrefSave, RewritesTheWholeFile) {
    const SaveCase& c = GetParam();
    writeBytes(path(), cp(c.before));
    SavePrefs(path(), fields("a", "b", "c"));
    EXPECT_EQ(readBytes(path()), cp(c.after));
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefSave, testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefFile, CharacterTheCodePageLacksIsSavedAsQuestionMark) {
    SavePrefs(path(), fields("7€", "日", "300"));
    EXPECT_EQ(readBytes(path()),
              cp("[искрение]\r\nразрешение=7€\r\nпятно=?\r\nподгорание=300\r\n\r\n"));
    EXPECT_EQ(shown(LoadPrefs(path())), "7€|?|300");
}

TEST_F(PrefFile, FolderNamedPrefIniCannotBeOpened) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("pref.ini")));
    const std::string expected = openError(path(), "Is a directory");
    EXPECT_EQ(errorOf([&] { LoadPrefs(path()); }), expected);
    EXPECT_EQ(errorOf([&] { SavePrefs(path(), fields("1", "2", "3")); }), expected);
    EXPECT_TRUE(QFileInfo(path()).isDir());
    // The message names the full path even when given a relative one.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const std::string relative = errorOf([] { LoadPrefs(QStringLiteral("pref.ini")); });
    QDir::setCurrent(before);
    EXPECT_EQ(relative, expected);
}

TEST_F(PrefFile, UnreadableFileCannotBeOpenedAndIsNotOverwritten) {
    const QByteArray old = cp("[искрение]\r\nпятно=1\r\n");
    writeBytes(path(), old);
    chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    chmod(QFile::encodeName(path()).constData(), 0000);
    const std::string expected = openError(path(), "Permission denied");
    EXPECT_EQ(errorOfUnprivileged([&] { LoadPrefs(path()); }), expected);
    EXPECT_EQ(errorOfUnprivileged([&] { SavePrefs(path(), fields("1", "2", "3")); }), expected);
    chmod(QFile::encodeName(path()).constData(), 0600);
    EXPECT_EQ(readBytes(path()), old);
}

TEST_F(PrefFile, SaveIntoMissingPlaceFailsEveryTime) {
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
            EXPECT_EQ(errorOf([&] { SavePrefs(c.path, fields("1", "2", "3")); }),
                      createError(c.path, c.reason))
                << c.name << " attempt " << attempt;
        }
        EXPECT_EQ(shown(LoadPrefs(c.path)), "10|400|300") << c.name;
    }
}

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
    const QByteArray old = cp("[искрение]\r\nпятно=1\r\n; kept as is\r\n");
    const QByteArray folder = QFile::encodeName(m_dir.path());
    const QByteArray file = QFile::encodeName(path());
    for (const Case& c : cases) {
        chmod(folder.constData(), 0700);
        QFile::remove(path());
        writeBytes(path(), old);
        chmod(file.constData(), c.fileMode);
        chmod(folder.constData(), c.folderMode);
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(errorOfUnprivileged([&] { SavePrefs(path(), fields("1", "2", "3")); }),
                      createError(path(), c.reason.c_str()))
                << c.name << " attempt " << attempt;
        }
        EXPECT_EQ(readBytes(path()), old) << c.name;
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pref.ini"})
            << c.name;
    }
}

// Sets or clears the immutable attribute; false when the file system or the rights refuse.
bool setImmutable(const QString& path, bool on) {
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

TEST_F(PrefFile, ImmutableFileIsLeftByteForByte) {
    const QByteArray old = cp("[искрение]\r\nпятно=1\r\n");
    writeBytes(path(), old);
    if (!setImmutable(path(), true))
        GTEST_SKIP() << "cannot make a file immutable here (needs CAP_LINUX_IMMUTABLE)";
    const QString immutable = path();
    const std::unique_ptr<const QString, void (*)(const QString*)> release(
        &immutable, [](const QString* p) { setImmutable(*p, false); });
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string message = errorOf([&] { SavePrefs(path(), fields("1", "2", "3")); });
        EXPECT_EQ(message, createError(path(), "Operation not permitted")) << "attempt " << attempt;
    }
    EXPECT_EQ(readBytes(path()), old);
}

TEST(DefaultPrefPath, IsBesideTheExecutable) {
    int argc = 1;
    char name[] = "preffile_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    EXPECT_EQ(sparkburn::DefaultPrefPath(), QFileInfo(folder).path() + "/pref.ini");
}

}  // namespace
