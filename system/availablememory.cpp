#include "availablememory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace sparkburn {

// Everything here works in fixed buffers on the stack: it is asked when memory may be short,
// and under an exhausted address-space limit it must not need any.
namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// A small text file, or its first bytes; empty when it cannot be read.
class SmallFile {
public:
    explicit SmallFile(const char* path) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        for (ssize_t got = 0; m_size < sizeof m_text; m_size += std::size_t(got)) {
            got = ::read(fd, m_text + m_size, sizeof m_text - m_size);
            if (got <= 0) break;
        }
        ::close(fd);
    }
    std::string_view text() const { return {m_text, m_size}; }

private:
    char m_text[8192];
    std::size_t m_size = 0;
};

// "<folder>/<name>" in a fixed buffer; empty when it does not fit.
class Path {
public:
    Path(std::string_view folder, std::string_view name) {
        const int length = std::snprintf(m_text, sizeof m_text, "%.*s/%.*s", int(folder.size()),
                                         folder.data(), int(name.size()), name.data());
        if (length < 0 || std::size_t(length) >= sizeof m_text) m_text[0] = '\0';
    }
    const char* c_str() const { return m_text; }

private:
    char m_text[4096];
};

// The lines of a text, one at a time.
bool NextLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    const std::size_t end = std::min(text.find('\n'), text.size());
    line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    return true;
}

// A whole decimal number after any blanks and tabs; -1 when there is none.
std::int64_t NumberIn(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    long long value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error != std::errc() || end == text.data() || value < 0 ? -1 : value;
}

// The number after "key" and `separator` on one of the text's lines, -1 when absent.
std::int64_t KeyedNumber(std::string_view text, std::string_view key, char separator) {
    for (std::string_view line; NextLine(text, line);)
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == separator)
            return NumberIn(line.substr(key.size() + 1));
    return -1;
}

// Free physical memory plus free swap.
std::uint64_t SystemAvailableBytes() {
    const SmallFile meminfo("/proc/meminfo");
    const std::int64_t available = KeyedNumber(meminfo.text(), "MemAvailable", ':');
    const std::int64_t swapFree = KeyedNumber(meminfo.text(), "SwapFree", ':');
    if (available >= 0)
        return static_cast<std::uint64_t>(available + std::max<std::int64_t>(swapFree, 0)) * 1024;
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        const std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
        return (static_cast<std::uint64_t>(info.freeram) + info.bufferram + info.freeswap) * unit;
    }
    return kUnlimited;  // nothing to go by: let the allocation itself decide
}

// What is left under a resource limit, given the process's current use of it (-1: unknown).
std::uint64_t LeftUnderLimit(int resource, std::int64_t used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
    const std::uint64_t cap = limit.rlim_cur;
    if (used < 0) return cap;
    const auto usedBytes = static_cast<std::uint64_t>(used);
    return usedBytes >= cap ? 0 : cap - usedBytes;
}

struct CgroupFiles {
    const char* limit;
    const char* usage;
    const char* reclaimable;  // in memory.stat
};
constexpr CgroupFiles kV2{"memory.max", "memory.current", "inactive_file"};
constexpr CgroupFiles kV1{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};

// The file's number, all of its first line ("max" and absent files give -1).
std::int64_t FileNumber(std::string_view folder, const char* name) {
    const SmallFile file(Path(folder, name).c_str());
    std::string_view text = file.text();
    std::string_view line;
    if (!NextLine(text, line)) return -1;
    long long value = -1;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    return error != std::errc() || end != line.data() + line.size() || value < 0 ? -1 : value;
}

// What one cgroup folder's limit leaves; kUnlimited without a limit.
std::uint64_t LeftInFolder(std::string_view folder, const CgroupFiles& files) {
    const std::int64_t limit = FileNumber(folder, files.limit);
    const std::int64_t usage = FileNumber(folder, files.usage);
    if (limit < 0 || usage < 0) return kUnlimited;
    const std::int64_t reclaimable = std::max<std::int64_t>(
        KeyedNumber(SmallFile(Path(folder, "memory.stat").c_str()).text(), files.reclaimable, ' '),
        0);
    const std::int64_t used = std::max<std::int64_t>(usage - reclaimable, 0);
    return used >= limit ? 0 : static_cast<std::uint64_t>(limit - used);
}

bool IsCgroup(std::string_view folder) {
    struct stat status {};
    return ::stat(Path(folder, "cgroup.procs").c_str(), &status) == 0;
}

// The least left from the cgroup `path` (as /proc/self/cgroup names it) up to the mount's root.
// Inside a container the path may not exist under the mount, whose root is then the
// container's own cgroup.
std::uint64_t LeftAlongPath(std::string_view mount, std::string_view path,
                            const CgroupFiles& files) {
    char folder[4096];
    const int length = std::snprintf(folder, sizeof folder, "%.*s%.*s", int(mount.size()),
                                     mount.data(), int(path.size()), path.data());
    if (length < 0 || std::size_t(length) >= sizeof folder) return kUnlimited;
    std::string_view here(folder, std::size_t(length));
    if (!IsCgroup(here)) here = mount;
    std::uint64_t left = kUnlimited;
    for (;;) {
        left = std::min(left, LeftInFolder(here, files));
        if (here.size() <= mount.size()) return left;
        here = here.substr(0, std::max(here.find_last_of('/'), mount.size()));
    }
}

bool NamesMemoryController(std::string_view controllers) {
    for (;;) {
        const std::size_t comma = controllers.find(',');
        if (controllers.substr(0, comma) == "memory") return true;
        if (comma == std::string_view::npos) return false;
        controllers.remove_prefix(comma + 1);
    }
}

}  // namespace

std::uint64_t CgroupMemoryLeft(std::string_view selfCgroup, std::string_view root) {
    std::uint64_t left = kUnlimited;
    for (std::string_view line; NextLine(selfCgroup, line);) {
        // hierarchy-ID:controllers:path
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string_view path = line.substr(second + 1);
        if (path.empty() || path[0] != '/') continue;
        if (path == "/") path = {};
        char mount[4096];
        if (line.substr(0, first) == "0" && controllers.empty()) {
            for (const char* under : {"", "/unified"}) {
                const int length = std::snprintf(mount, sizeof mount, "%.*s%s", int(root.size()),
                                                 root.data(), under);
                const std::string_view folder(mount, std::size_t(std::max(length, 0)));
                if (length > 0 && std::size_t(length) < sizeof mount && IsCgroup(folder))
                    left = std::min(left, LeftAlongPath(folder, path, kV2));
            }
        } else if (NamesMemoryController(controllers)) {
            const int length =
                std::snprintf(mount, sizeof mount, "%.*s/memory", int(root.size()), root.data());
            if (length > 0 && std::size_t(length) < sizeof mount)
                left = std::min(left, LeftAlongPath({mount, std::size_t(length)}, path, kV1));
        }
    }
    return left;
}

std::uint64_t AvailableMemoryBytes() {
    const SmallFile status("/proc/self/status");
    const std::int64_t vmSize = KeyedNumber(status.text(), "VmSize", ':');
    const std::int64_t vmData = KeyedNumber(status.text(), "VmData", ':');
    return std::min({SystemAvailableBytes(),
                     LeftUnderLimit(RLIMIT_AS, vmSize < 0 ? -1 : vmSize * 1024),
                     LeftUnderLimit(RLIMIT_DATA, vmData < 0 ? -1 : vmData * 1024),
                     CgroupMemoryLeft(SmallFile("/proc/self/cgroup").text(), "/sys/fs/cgroup")});
}

}  // namespace sparkburn
