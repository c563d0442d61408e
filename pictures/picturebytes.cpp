/*
 * Reads a regular file in growing steps: the head first, then as much as the caller's `needed`
 * asks for after seeing the bytes so far. Each round checks memory before the buffer grows. A
 * guard owns the descriptor, so it is closed on the throwing ways out too, and failures to open,
 * stat or read all leave through CannotOpenPicture.
 */
#include "picturebytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "availablememory.h"
#include "errors.h"
#include "fileerror.h"
#include "pictureerrors.h"

namespace sparkburn {

namespace {

// An open file descriptor, closed on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void CannotOpenPicture(const std::string& shownName, int error) {
    throw PictureFileError(FileErrorText("Cannot open file", shownName, std::strerror(error)));
}

// Appends to `bytes` until it holds `want` bytes or the file ends; false at the end.
bool ReadUpTo(int fd, std::vector<std::uint8_t>& bytes, std::uint64_t want,
              const std::string& shownName) {
    while (std::uint64_t(bytes.size()) < want) {
        const std::uint64_t chunk = std::min<std::uint64_t>(want - bytes.size(), 1 << 20);
        const std::size_t at = bytes.size();
        bytes.resize(at + std::size_t(chunk));
        const ssize_t got = ::read(fd, bytes.data() + at, chunk);
        // Cuts off what read() did not fill: 300 bytes got for a 4096-byte chunk leave 300, and
        // the loop asks for the other 3796. A failed read gives -1, counted here as 0.
        bytes.resize(at + std::size_t(std::max<ssize_t>(got, 0)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) CannotOpenPicture(shownName, errno);
        if (got == 0) return false;
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> ReadPictureBytes(const std::string& path, const std::string& shownName,
                                           BytesNeeded needed) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) CannotOpenPicture(shownName, errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) CannotOpenPicture(shownName, errno);
    if (S_ISDIR(status.st_mode)) CannotOpenPicture(shownName, EISDIR);
    if (!S_ISREG(status.st_mode)) CannotOpenPicture(shownName, EINVAL);
    std::vector<std::uint8_t> bytes;
    std::uint64_t want = kPictureHeadBytes;
    for (;;) {
        // never more than the file holds; what the buffer will hold is checked before it grows
        CheckMemoryFor(std::min<std::uint64_t>(want, std::uint64_t(status.st_size)),
                       AvailableMemoryBytes());
        // The file is shorter than asked for: what it holds is returned as it is.
        if (!ReadUpTo(file.get(), bytes, want, shownName)) break;
        const std::uint64_t next = needed(bytes.data(), bytes.size());
        // With 4096 bytes read, an answer of 1000 cuts the buffer to 1000 and ends; 10000 becomes
        // the next `want`, so `want` rises with each further round.
        if (next <= want) {
            bytes.resize(std::size_t(std::min<std::uint64_t>(next, bytes.size())));
            break;
        }
        want = next;
    }
    return bytes;
}

}  // namespace sparkburn
