/*
 * Reads a small text file whole into memory, then cuts it into lines. ReadAll holds the descriptor
 * in an OpenFile, so it is closed on return and on a throw alike. Failed system calls and refused
 * kinds or sizes leave through CannotRead as a GcodeFileError.
 */
#include "gcodefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "fileerror.h"
#include "filesave.h"

namespace sparkburn {

namespace {

[[noreturn]] void CannotRead(const std::string& name, const char* reason) {
    throw GcodeFileError(FileErrorText("Cannot open file", AbsoluteName(name), reason));
}

class OpenFile {
public:
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before ReadAll could refuse it.
    explicit OpenFile(const std::string& name)
        : m_fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (m_fd < 0) CannotRead(name, std::strerror(errno));
    }
    ~OpenFile() { ::close(m_fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

std::string ReadAll(const std::string& name) {
    const OpenFile file(name);
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0) CannotRead(name, std::strerror(errno));
    if (S_ISDIR(status.st_mode)) CannotRead(name, std::strerror(EISDIR));
    if (!S_ISREG(status.st_mode)) CannotRead(name, std::strerror(EINVAL));
    std::string text;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.fd(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) CannotRead(name, std::strerror(errno));
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
        // Counts the bytes read rather than trusting st_size, so a file that grows meanwhile is
        // still stopped, at most one chunk past the limit.
        if (text.size() > static_cast<std::size_t>(kGcodeFileMax))
            CannotRead(name, "The file is larger than 1 MiB.");
    }
}

}  // namespace

std::vector<std::string> ReadGcodeLines(const std::string& name) {
    const std::string text = ReadAll(name);
    std::vector<std::string> lines;
    const std::string_view rest(text);
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t end = rest.find('\n', at);
        const std::size_t stop = end == std::string_view::npos ? rest.size() : end;
        std::string_view line = rest.substr(at, stop - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // Steps over the LF; after a last line without one, `at` is size + 1, which also ends the
        // loop. "a\n\nb" gives "a", "" and "b", while "a\n" gives only "a".
        at = stop + 1;
    }
    return lines;
}

}  // namespace sparkburn
