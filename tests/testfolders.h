#pragma once
// Folders that fail as a full disk or a read-only place does, for the tests of saving. Root
// passes permission bits, so as root a folder is made unwritable by the immutable attribute;
// a full disk is a small tmpfs mounted in a mount namespace of the test's own, which ends with
// the test process. Each says why when it cannot be made here, for GTEST_SKIP.

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace sparkburn::testing {

// Sets or clears the immutable attribute; false when the file system or the rights refuse.
inline bool SetImmutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

// A folder that takes no new file while the object lives; the files already in it stay
// writable.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::string path) : m_path(std::move(path)) {
        if (geteuid() != 0) {
            m_made = chmod(m_path.c_str(), 0555) == 0;
            if (!m_made) m_whyNot = std::string("chmod: ") + std::strerror(errno);
        } else {
            m_made = SetImmutable(m_path, true);
            if (!m_made)
                m_whyNot =
                    "root passes permission bits, and this file system or the "
                    "rights refuse the immutable attribute";
        }
    }
    ~UnwritableFolder() {
        if (!m_made) return;
        if (geteuid() != 0)
            chmod(m_path.c_str(), 0755);
        else
            SetImmutable(m_path, false);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool made() const { return m_made; }
    const std::string& whyNot() const { return m_whyNot; }

private:
    std::string m_path;
    bool m_made = false;
    std::string m_whyNot;
};

// A tmpfs of `bytes` mounted on the existing folder `path` while the object lives.
class SmallFileSystem {
public:
    SmallFileSystem(std::string path, long bytes) : m_path(std::move(path)) {
        if (geteuid() != 0) {
            m_whyNot = "mounting a small file system needs root";
            return;
        }
        static const bool ownMounts =
            unshare(CLONE_NEWNS) == 0 &&
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!ownMounts) {
            m_whyNot = std::string("no mount namespace of our own: ") + std::strerror(errno);
            return;
        }
        const std::string size = "size=" + std::to_string(bytes);
        m_mounted = mount("tmpfs", m_path.c_str(), "tmpfs", 0, size.c_str()) == 0;
        if (!m_mounted) m_whyNot = std::string("mount tmpfs: ") + std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (m_mounted) umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& whyNot() const { return m_whyNot; }

    // Takes every free block with one file, `name` in the file system.
    bool fill(const std::string& name) const {
        const int fd = open((m_path + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        static const char block[4096] = {};
        while (write(fd, block, sizeof block) > 0) {
        }
        const bool full = errno == ENOSPC;
        close(fd);
        return full;
    }

private:
    std::string m_path;
    bool m_mounted = false;
    std::string m_whyNot;
};

}  // namespace sparkburn::testing
