#include "filesave.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "temporaries.h"

namespace sparkburn {

namespace {

// The folder part and the last part of a name, as the system reads it (a folder that is a
// link may lead anywhere, so ".." is not taken out here).
std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : name.substr(0, slash);
}

std::string LastPartOf(const std::string& name) { return name.substr(name.rfind('/') + 1); }

constexpr int kMostLinks = 40;  // as the system's own limit before ELOOP

// Where the content really goes: a chain of symbolic links followed to the file it names, made
// through it when missing, so a link is never replaced by a plain file. A link into a folder
// that is not there fails now, naming where it leads.
std::string FileBehind(const std::string& name) {
    const std::string target = LinkTarget(name);
    if (target == name) return name;
    struct stat info {};
    if (stat(target.c_str(), &info) != 0 && stat(FolderOf(target).c_str(), &info) != 0)
        throw CannotCreate(target, errno);
    std::unique_ptr<char, decltype(&std::free)> real(realpath(target.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : target;
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A folder that will not take a new file, though a file in it may still be writable.
bool RefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

bool WriteAll(int fd, const Pieces& pieces, const SaveCalls& calls) {
    for (const std::string_view piece : pieces) {
        const char* next = piece.data();
        std::size_t left = piece.size();
        while (left > 0) {
            const ssize_t written = calls.write(fd, next, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                if (written == 0) errno = EIO;
                return false;
            }
            next += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    return true;
}

FileKind KindOf(const std::string& name) {
    struct stat info {};
    if (stat(name.c_str(), &info) != 0) return FileKind::Missing;
    if (S_ISREG(info.st_mode)) return FileKind::Regular;
    if (S_ISDIR(info.st_mode)) return FileKind::Directory;
    return FileKind::Special;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    const bool firstThere = stat(a.c_str(), &first) == 0;
    const bool secondThere = stat(b.c_str(), &second) == 0;
    if (firstThere || secondThere) {
        return firstThere && secondThere && first.st_dev == second.st_dev &&
               first.st_ino == second.st_ino;
    }
    const auto canonical = [](const std::string& given) {
        const std::string name = LinkTarget(given);
        std::unique_ptr<char, decltype(&std::free)> folder(
            realpath(FolderOf(name).c_str(), nullptr), &std::free);
        return folder ? std::string(folder.get()) + "/" + LastPartOf(name) : AbsoluteName(name);
    };
    return canonical(a) == canonical(b);
}

std::string LinkTarget(const std::string& name) {
    std::string current = name;
    for (int links = 0; links < kMostLinks; ++links) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(std::size_t(info.st_size > 0 ? info.st_size : 4095) + 1, '\0');
        const ssize_t size = readlink(current.c_str(), target.data(), target.size());
        if (size < 0 || std::size_t(size) >= target.size()) return name;  // changed meanwhile
        target.resize(std::size_t(size));
        current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
    }
    return name;
}

FileReplacement::FileReplacement(const std::string& name, Pieces pieces, Fallback fallback,
                                 const SaveCalls& calls)
    : m_name(name), m_target(FileBehind(name)), m_calls(calls) {
    if (!openTemporary(fallback)) {
        m_inPlace = true;
        m_pieces = std::move(pieces);
        return;
    }
    for (const std::string_view piece : pieces) write(piece);
    finish();
}

FileReplacement::FileReplacement(const std::string& name, const SaveCalls& calls)
    : m_name(name), m_target(FileBehind(name)), m_calls(calls) {
    openTemporary(Fallback::None);
}

bool FileReplacement::openTemporary(Fallback fallback) {
    struct stat old {};
    const bool exists = stat(m_target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) fail(EISDIR);
    if (exists) {
        // the file itself must take writing, or the rename would pass over its protection
        const int probe = open(m_target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) fail(errno);
        close(probe);
    }
    std::string temporary = FolderOf(m_target) + "/." + LastPartOf(m_target) + ".XXXXXX";
    unsigned ticket = 0;
    const int fd = MakeHeldTemporary(temporary, O_CLOEXEC, ticket);
    if (fd < 0) {
        const int error = errno;
        if (fallback != Fallback::InPlaceWhenNoTemporary || !exists || !RefusesNewFiles(error))
            fail(error);
        return false;
    }
    m_temporary = std::move(temporary);
    m_temporaryTicket = ticket;
    m_fd = fd;
    if (fchmod(fd, exists ? old.st_mode & 07777 : NewFileMode()) != 0) fail(errno);
    if (exists && fchown(fd, old.st_uid, old.st_gid) != 0) {
        // only root may give the file back to its owner; the content matters more
    }
    return true;
}

FileReplacement::~FileReplacement() {
    if (m_fd >= 0) close(m_fd);
    if (!m_temporary.empty()) unlink(m_temporary.c_str());
    ReleaseTemporary(m_temporaryTicket);
    dropOld();
}

void FileReplacement::write(std::string_view piece) {
    if (!WriteAll(m_fd, {piece}, m_calls)) fail(errno);
}

void FileReplacement::finish() {
    const bool synced = m_calls.fsync(m_fd) == 0;
    const int error = errno;
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0 || !synced) fail(synced ? errno : error);
}

void FileReplacement::commit(bool keepOld) {
    if (m_inPlace) {
        writeInPlace();
        return;
    }
    if (keepOld && keepOldAside()) return;
    if (m_calls.rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        dropOld();
        fail(error);
    }
    m_temporary.clear();
    ReleaseTemporary(std::exchange(m_temporaryTicket, 0));
}

// A second hard link to the old file, where the file system takes one; otherwise the new file
// and the old swap names in one step, which leaves the old one under the temporary's name.
// True when the swap put the new file in place; where neither can be done there is no way back.
bool FileReplacement::keepOldAside() {
    std::string old = m_temporary;
    old.push_back('~');
    if (m_calls.link(m_target.c_str(), old.c_str()) == 0) {
        m_old = std::move(old);
        m_oldTicket = HoldTemporary(m_old);
        return false;
    }
    if (errno == ENOENT) {
        m_old = std::string(1, '-');  // no old file: the way back is to remove the new one
        return false;
    }
    if (m_calls.exchange(m_temporary.c_str(), m_target.c_str()) != 0) {
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return false;
        fail(errno);
    }
    m_old = std::exchange(m_temporary, std::string());
    m_oldTicket = std::exchange(m_temporaryTicket, 0);
    return true;
}

void FileReplacement::dropOld() noexcept {
    if (m_old.size() > 1) unlink(m_old.c_str());
    m_old.clear();
    ReleaseTemporary(std::exchange(m_oldTicket, 0));
}

void FileReplacement::restoreOld() noexcept {
    if (m_old == "-") {
        unlink(m_target.c_str());
    } else if (!m_old.empty()) {
        rename(m_old.c_str(), m_target.c_str());
    }
    m_old.clear();
    ReleaseTemporary(std::exchange(m_oldTicket, 0));
}

// Not whole or nothing: used only where the folder leaves no other way to write the file. The
// blocks of the whole new text are reserved first, so a full disk or quota fails before the old
// text is touched; a file system that cannot reserve gets only a text no longer than the old
// file, whose blocks it already has. A failing disk may still cut it.
void FileReplacement::writeInPlace() {
    m_inPlace = false;
    const int fd = open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) fail(errno);
    off_t size = 0;
    for (const std::string_view piece : m_pieces) size += static_cast<off_t>(piece.size());
    const bool written = reserve(fd, size) && WriteAll(fd, m_pieces, m_calls) &&
                         ftruncate(fd, size) == 0 && m_calls.fsync(fd) == 0;
    const int error = errno;
    if (close(fd) != 0 || !written) fail(written ? errno : error);
}

int ExchangeNames(const char* a, const char* b) {
    return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
}

bool FileReplacement::reserve(int fd, off_t size) const {
    if (size == 0 || m_calls.fallocate(fd, 0, 0, size) == 0) return true;
    if (errno != EOPNOTSUPP) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    errno = EOPNOTSUPP;
    return size <= info.st_size;
}

void FileReplacement::fail(int error) {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty()) unlink(m_temporary.c_str());
    m_temporary.clear();
    ReleaseTemporary(std::exchange(m_temporaryTicket, 0));
    throw CannotCreate(m_name, error);
}

}  // namespace sparkburn
