// Saving whole or not at all, with the system's calls failing on purpose: wherever a small
// file system cannot be mounted, these still show that a failed write or flush leaves the old
// file, and names, links and folders are compared as the system sees them.

#include "filesave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <string>

#include "testfolders.h"

namespace sparkburn {
namespace {

// What the failing calls do: this many writes pass (each at most 100 bytes, so the file is
// written in parts), then every write fails with `writeError`; fsync fails when `syncError`.
int g_writesLeft = 0;
int g_writeError = 0;
int g_syncError = 0;

ssize_t FailingWrite(int fd, const void* data, size_t size) {
    if (g_writesLeft-- > 0) return ::write(fd, data, size < 100 ? size : 100);
    errno = g_writeError;
    return -1;
}

int g_allocateError = 0;  // fallocate fails with this when not 0

int FailingAllocate(int fd, int mode, off_t offset, off_t length) {
    if (g_allocateError == 0) return ::fallocate(fd, mode, offset, length);
    errno = g_allocateError;
    return -1;
}

int FailingSync(int fd) {
    if (g_syncError == 0) return ::fsync(fd);
    errno = g_syncError;
    return -1;
}

std::string ReadAll(const std::string& name) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(unreadable)";
}

void WriteWholeFile(const std::string& name, const std::string& bytes) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

class FileSave : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string name(const char* file) const {
        return QFile::encodeName(m_dir.filePath(QString::fromUtf8(file))).toStdString();
    }
    QStringList entries() const {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QTemporaryDir m_dir;
};

TEST_F(FileSave, FailedWriteOrFlushLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char* name;
        int writesLeft;
        int writeError;
        int syncError;
        const char* reason;
    };
    const Case cases[] = {
        {"first_write_fails", 0, ENOSPC, 0, "No space left on device"},
        {"write_fails_part_way", 3, ENOSPC, 0, "No space left on device"},
        {"quota_on_a_later_write", 5, EDQUOT, 0, "Disk quota exceeded"},
        {"flush_fails", 1000, 0, EIO, "Input/output error"},
    };
    const std::string target = name("old.nc");
    const std::string content(1000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(target, "old program\r\n");
        g_writesLeft = c.writesLeft;
        g_writeError = c.writeError;
        g_syncError = c.syncError;
        std::string message;
        try {
            FileReplacement replacement(target, {content, content}, FileReplacement::Fallback::None,
                                        {FailingWrite, FailingSync, ::rename});
            replacement.commit();
        } catch (const FileError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "Cannot create file \"" + target + "\". " + c.reason);
        EXPECT_EQ(ReadAll(target), "old program\r\n");
        EXPECT_EQ(entries(), QStringList{"old.nc"});
    }
}

// In place (the folder takes no temporary), the space for the whole new text is reserved before
// its first byte: where it cannot be, the old text stays whole; a file system that cannot
// reserve at all still takes a text no longer than the file, whose blocks are there.
TEST_F(FileSave, InPlaceWritesNothingUnlessTheWholeTextHasItsSpace) {
    struct Case {
        const char* name;
        int allocateError;
        std::size_t newSize;
        const char* reason;  // nullptr: written
    };
    const std::string old(1000, 'o');
    const Case cases[] = {
        {"no_space", ENOSPC, 600, "No space left on device"},
        {"quota", EDQUOT, 3000, "Disk quota exceeded"},
        {"cannot_reserve_longer", EOPNOTSUPP, 1001, "Operation not supported"},
        {"cannot_reserve_not_longer", EOPNOTSUPP, 1000, nullptr},
        {"reserved", 0, 3000, nullptr},
    };
    const std::string target = name("pref.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(target, old);
        const testing::UnwritableFolder folder(QFile::encodeName(m_dir.path()).toStdString());
        if (!folder.made()) GTEST_SKIP() << folder.whyNot();
        g_allocateError = c.allocateError;
        g_writesLeft = 1000;
        const std::string content(c.newSize, 'n');
        std::string message;
        try {
            FileReplacement replacement(target, {content},
                                        FileReplacement::Fallback::InPlaceWhenNoTemporary,
                                        {FailingWrite, FailingSync, ::rename, FailingAllocate});
            replacement.commit();
        } catch (const FileError& e) {
            message = e.what();
        }
        g_allocateError = 0;
        if (c.reason) {
            EXPECT_EQ(message, "Cannot create file \"" + target + "\". " + c.reason);
            EXPECT_EQ(ReadAll(target), old);
        } else {
            EXPECT_EQ(message, "");
            EXPECT_EQ(ReadAll(target), content);
        }
        EXPECT_EQ(entries(), QStringList{"pref.ini"});
    }
}

TEST_F(FileSave, TemporaryNotCommittedIsRemovedAndTheFileKept) {
    WriteWholeFile(name("kept.nc"), "old");
    {
        const FileReplacement replacement(name("kept.nc"), {"new"});
        EXPECT_EQ(entries().size(), 2) << "the temporary beside the file";
    }
    EXPECT_EQ(ReadAll(name("kept.nc")), "old");
    EXPECT_EQ(entries(), QStringList{"kept.nc"});
}

TEST_F(FileSave, SameFileByDeviceAndInodeOrCanonicalPath) {
    WriteWholeFile(name("a.bmp"), "a");
    WriteWholeFile(name("b.bmp"), "b");
    ASSERT_EQ(link(name("a.bmp").c_str(), name("hard.bmp").c_str()), 0);
    ASSERT_EQ(symlink(name("a.bmp").c_str(), name("soft.bmp").c_str()), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub"));
    ASSERT_EQ(symlink(name("sub").c_str(), name("linkdir").c_str()), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("sub/deep"));
    ASSERT_EQ(symlink(name("sub/deep").c_str(), name("deeplink").c_str()), 0);
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        bool same;
    };
    const Case cases[] = {
        {"one_name", name("a.bmp"), name("a.bmp"), true},
        {"hard_link", name("a.bmp"), name("hard.bmp"), true},
        {"symbolic_link", name("soft.bmp"), name("a.bmp"), true},
        {"other_spelling", name("sub/../a.bmp"), name("./a.bmp"), true},
        {"other_file", name("a.bmp"), name("b.bmp"), false},
        {"one_missing", name("a.bmp"), name("none.bmp"), false},
        {"both_missing_one_place", name("sub/x.png"), name("linkdir/x.png"), true},
        {"both_missing_two_places", name("sub/x.png"), name("x.png"), false},
        // the system goes up from where the link leads, not from the link's own folder
        {"up_from_a_linked_folder", name("deeplink/../x.png"), name("sub/x.png"), true},
        {"up_from_a_linked_folder_not_by_text", name("deeplink/../x.png"), name("x.png"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.name;
}

}  // namespace
}  // namespace sparkburn
