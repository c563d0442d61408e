/*
 * Estimates how many more bytes the process may take, as the least of several bounds: the system's
 * free memory and swap, the address-space and data limits, and the limits of its cgroups. A source
 * that is absent or sets no limit yields kUnlimited, which drops out of the minimum. The figures
 * are read afresh on each call and no state is kept. CheckMemoryFor compares a request with the
 * estimate and throws, but reserves nothing, so the allocation that follows can still fail.
 */
#include "availablememory.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "errors.h"

namespace sparkburn {

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// Reads one "Key: value kB" line of a /proc status file, in bytes; -1 when absent.
std::int64_t procKilobytes(const char* file, std::string_view key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The colon test keeps a key from matching a longer name that merely begins with it.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
            line[key.size()] != ':') {
            continue;
        }
        const char* digits = line.c_str() + key.size() + 1;
        while (*digits == ' ' || *digits == '\t') ++digits;
        // from_chars does not skip blanks, hence the loop above. It stops at the unit, so "2048
        // kB" gives 2048 and the result is 2097152 bytes.
        long long value = -1;
        const auto [end, error] = std::from_chars(digits, line.c_str() + line.size(), value);
        return error != std::errc() || end == digits || value < 0 ? -1 : value * 1024;
    }
    return -1;
}

// Free physical memory plus free swap.
std::uint64_t systemAvailableBytes() {
    const std::int64_t available = procKilobytes("/proc/meminfo", "MemAvailable");
    const std::int64_t swapFree = procKilobytes("/proc/meminfo", "SwapFree");
    // A missing SwapFree comes back as -1 and must count as 0 rather than be added.
    if (available >= 0)
        return static_cast<std::uint64_t>(available + std::max<std::int64_t>(swapFree, 0));
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        // sysinfo counts in blocks of mem_unit bytes; a unit of 0 is taken as plain bytes.
        const std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
        return (static_cast<std::uint64_t>(info.freeram) + info.bufferram + info.freeswap) * unit;
    }
    return kUnlimited;  // nothing to go by: let the allocation itself decide
}

// What is left under a resource limit, given the process's current use of it (-1: unknown).
std::uint64_t leftUnderLimit(int resource, std::int64_t used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
    const std::uint64_t cap = limit.rlim_cur;
    if (used < 0) return cap;
    const auto usedBytes = static_cast<std::uint64_t>(used);
    // Use can already exceed the limit, and the unsigned subtraction would then wrap to a huge
    // number.
    return usedBytes >= cap ? 0 : cap - usedBytes;
}

// The first number of a file ("max" and absent files give -1).
std::int64_t fileNumber(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word)) return -1;
    long long value = -1;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be a number, so "max" or a number with trailing characters gives -1,
    // which leftInFolder treats as no limit.
    return error != std::errc() || end != word.data() + word.size() || value < 0 ? -1 : value;
}

// The value of `key` in a memory.stat file, 0 when absent.
std::int64_t statNumber(const std::string& path, std::string_view key) {
    std::ifstream in(path);
    std::string name;
    long long value = 0;
    while (in >> name >> value)
        if (name == key) return value;
    return 0;
}

// The two cgroup versions keep the same figures under different file names; passing one of these
// tables lets the same walk serve both.
struct CgroupFiles {
    const char* limit;
    const char* usage;
    const char* reclaimable;  // in memory.stat
};
constexpr CgroupFiles kV2{"memory.max", "memory.current", "inactive_file"};
constexpr CgroupFiles kV1{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};

// What one cgroup folder's limit leaves; kUnlimited without a limit.
std::uint64_t leftInFolder(const std::string& folder, const CgroupFiles& files) {
    const std::int64_t limit = fileNumber(folder + "/" + files.limit);
    const std::int64_t usage = fileNumber(folder + "/" + files.usage);
    if (limit < 0 || usage < 0) return kUnlimited;
    const std::int64_t reclaimable = statNumber(folder + "/memory.stat", files.reclaimable);
    // Inactive file cache counts as usage, though the kernel can reclaim it. With limit 1000,
    // usage 900 and 300 reclaimable, 600 are used and 400 left. The files are read at different
    // moments, so the difference is clamped at 0.
    const std::int64_t used = std::max<std::int64_t>(usage - reclaimable, 0);
    return used >= limit ? 0 : static_cast<std::uint64_t>(limit - used);
}

// A cgroup folder holds cgroup.procs in both versions, so opening it shows that the path exists
// there.
bool isFolder(const std::string& path) { return std::ifstream(path + "/cgroup.procs").good(); }

// The least left from the cgroup `path` (as /proc/self/cgroup names it) up to the mount's root.
// Inside a container the path may not exist under the mount, whose root is then the
// container's own cgroup.
std::uint64_t leftAlongPath(const std::string& mount, std::string path, const CgroupFiles& files) {
    if (!isFolder(mount + path)) path = "/";
    std::uint64_t left = kUnlimited;
    for (;;) {
        // An ancestor's limit binds its descendants as well, so each level counts: "/a/b", then
        // "/a", then "/". The path must start with a slash, or the erase below would throw;
        // CgroupMemoryLeft ensures that.
        left = std::min(left, leftInFolder(mount + (path == "/" ? "" : path), files));
        if (path == "/" || path.empty()) return left;
        path.erase(path.find_last_of('/'));
        if (path.empty()) path = "/";
    }
}

// Compares whole names between commas: "cpu,memory" matches, a longer name containing "memory"
// does not.
bool namesMemoryController(std::string_view controllers) {
    while (!controllers.empty()) {
        const std::size_t comma = controllers.find(',');
        if (controllers.substr(0, comma) == "memory") return true;
        if (comma == std::string_view::npos) return false;
        controllers.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

std::uint64_t CgroupMemoryLeft(std::string_view selfCgroup, const std::string& root) {
    std::uint64_t left = kUnlimited;
    std::istringstream lines{std::string(selfCgroup)};
    for (std::string line; std::getline(lines, line);) {
        // hierarchy-ID:controllers:path
        const std::size_t first = line.find(':');
        // When the first colon is missing, first + 1 wraps to 0 and this search is harmless; the
        // next line then skips the entry.
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string_view controllers(line.data() + first + 1, second - first - 1);
        // Only the first two colons separate fields, so a path may contain more of them.
        const std::string path = line.substr(second + 1);
        if (path.empty() || path[0] != '/') continue;
        // "0::/user.slice" is a version 2 entry. Its hierarchy is mounted at the root itself, or
        // under "unified" where both versions run side by side.
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            for (const char* mount : {"", "/unified"})
                if (isFolder(root + mount))
                    left = std::min(left, leftAlongPath(root + mount, path, kV2));
        } else if (namesMemoryController(controllers)) {
            left = std::min(left, leftAlongPath(root + "/memory", path, kV1));
        }
    }
    return left;
}

std::uint64_t AvailableMemoryBytes() {
    std::ifstream file("/proc/self/cgroup");
    // An unreadable file gives an empty text, for which CgroupMemoryLeft reports no limit.
    const std::string selfCgroup((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
    return std::min({systemAvailableBytes(),
                     leftUnderLimit(RLIMIT_AS, procKilobytes("/proc/self/status", "VmSize")),
                     leftUnderLimit(RLIMIT_DATA, procKilobytes("/proc/self/status", "VmData")),
                     CgroupMemoryLeft(selfCgroup, "/sys/fs/cgroup")});
}

void CheckMemoryFor(std::uint64_t bytes, std::uint64_t available) {
    // A request exactly equal to what is available passes.
    if (bytes > available) throw OutOfMemoryError();
}

void CheckMemoryFor(std::uint64_t bytes) { CheckMemoryFor(bytes, AvailableMemoryBytes()); }

}  // namespace sparkburn
