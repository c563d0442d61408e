// What the memory checks see: the process's own limits, the cgroup limits (over cgroup trees
// made in a temporary folder), and the check itself.

#include "availablememory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "errors.h"

namespace sparkburn {
namespace {

// What CgroupMemoryLeft is expected to give when it finds no limit it can read.
constexpr std::uint64_t kNoLimit = UINT64_MAX;

struct CgroupFile {
    const char* path;  // under the mount root
    const char* text;
};

// One cgroup tree and the bytes expected to be left in it. `selfCgroup` has lines of hierarchy,
// controllers and path between colons; version 2 is the line that starts with "0::".
struct CgroupCase {
    const char* name;
    const char* selfCgroup;  // /proc/self/cgroup
    std::vector<CgroupFile> files;
    std::uint64_t left;
};

// What is left is the limit less the usage, with inactive file cache added back: the first case
// gives 1000000 - 300000 + 50000 = 750000, its active_file not counted. The tightest level wins:
// /a leaves 500000 - 400000 = 100000 though /a/b says "max". Version 1 takes total_inactive_file,
// not inactive_file: 2000000 - 1500000 + 500000 = 1000000. A usage above the limit must give 0,
// since 100 - 200 would wrap round in unsigned arithmetic.
const CgroupCase kCases[] = {
    {"v2 limit, cache counted free",
     "0::/job\n",
     {{"cgroup.procs", ""},
      {"job/cgroup.procs", ""},
      {"job/memory.max", "1000000\n"},
      {"job/memory.current", "300000\n"},
      {"job/memory.stat", "anon 200000\ninactive_file 50000\nactive_file 50000\n"}},
     750000},
    {"v2 parent tighter than its child",
     "0::/a/b\n",
     {{"cgroup.procs", ""},
      {"a/cgroup.procs", ""},
      {"a/memory.max", "500000\n"},
      {"a/memory.current", "400000\n"},
      {"a/b/cgroup.procs", ""},
      {"a/b/memory.max", "max\n"},
      {"a/b/memory.current", "100000\n"}},
     100000},
    {"v2 no limit",
     "0::/job\n",
     {{"cgroup.procs", ""},
      {"job/cgroup.procs", ""},
      {"job/memory.max", "max\n"},
      {"job/memory.current", "5\n"}},
     kNoLimit},
    {"v2 over its limit",
     "0::/job\n",
     {{"cgroup.procs", ""},
      {"job/cgroup.procs", ""},
      {"job/memory.max", "100\n"},
      {"job/memory.current", "200\n"}},
     0},
    {"v2 hybrid mount under unified",
     "0::/job\n",
     {{"unified/cgroup.procs", ""},
      {"unified/job/cgroup.procs", ""},
      {"unified/job/memory.max", "4096\n"},
      {"unified/job/memory.current", "1024\n"}},
     3072},
    {"v2 inside a container: the path is not under the mount, its root is the cgroup",
     "0::/outside/job\n",
     {{"cgroup.procs", ""}, {"memory.max", "8192\n"}, {"memory.current", "2048\n"}},
     6144},
    {"v1 limit, total cache counted free",
     "5:cpu,cpuacct:/\n4:memory:/jobs/one\n0::/\n",
     {{"memory/cgroup.procs", ""},
      {"memory/jobs/cgroup.procs", ""},
      {"memory/jobs/one/cgroup.procs", ""},
      {"memory/jobs/one/memory.limit_in_bytes", "2000000\n"},
      {"memory/jobs/one/memory.usage_in_bytes", "1500000\n"},
      {"memory/jobs/one/memory.stat", "inactive_file 1\ntotal_inactive_file 500000\n"}},
     1000000},
    {"v1 controller in a list, unlimited value",
     "4:blkio,memory:/one\n",
     {{"memory/cgroup.procs", ""},
      {"memory/one/cgroup.procs", ""},
      {"memory/one/memory.limit_in_bytes", "9223372036854771712\n"},
      {"memory/one/memory.usage_in_bytes", "1500000\n"}},
     9223372036854771712ull - 1500000},
    {"no memory controller named", "3:cpu:/x\n", {{"memory/cgroup.procs", ""}}, kNoLimit},
    {"nothing mounted", "0::/job\n4:memory:/job\n", {}, kNoLimit},
    {"unreadable file",
     "0::/job\n",
     {{"cgroup.procs", ""},
      {"job/cgroup.procs", ""},
      {"job/memory.max", "lots\n"},
      {"job/memory.current", "1\n"}},
     kNoLimit},
};

TEST(CgroupMemoryLeft, LimitsOfTheCgroupAndItsParents) {
    for (const CgroupCase& c : kCases) {
        // A new folder for each case, so that no limit file of an earlier case is found by a later
        // one.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        for (const CgroupFile& f : c.files) {
            const QString path = QDir(root.path()).filePath(f.path);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            // The file closes at the end of each pass, so its text is on disk before
            // CgroupMemoryLeft reads it. An empty text still makes the file, which is all a
            // cgroup.procs needs here.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.path;
            file.write(f.text);
        }
        EXPECT_EQ(CgroupMemoryLeft(c.selfCgroup, root.path().toStdString()), c.left) << c.name;
    }
}

// Needing exactly what is left passes, and one byte more throws. The last two lines use the
// machine's real figure, so the test needs 1 MiB to be available.
TEST(CheckMemoryFor, ThrowsTheOutOfMemoryTypeAboveWhatIsLeft) {
    EXPECT_NO_THROW(CheckMemoryFor(100, 100));
    EXPECT_THROW(CheckMemoryFor(101, 100), OutOfMemoryError);
    EXPECT_THROW(CheckMemoryFor(UINT64_MAX, AvailableMemoryBytes()), OutOfMemoryError);
    EXPECT_NO_THROW(CheckMemoryFor(1 << 20, AvailableMemoryBytes()));
}

// Lowers a soft resource limit for one scope.
class LimitGuard {
public:
    // Only the soft limit changes: the hard one is copied from the saved pair, which lets a
    // process without privileges raise the soft limit again afterwards. A `soft` above the hard
    // limit makes setrlimit fail, and ok() tells it.
    LimitGuard(int resource, rlim_t soft) : m_resource(resource) {
        getrlimit(resource, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        m_ok = setrlimit(resource, &lowered) == 0;
    }
    // Runs also when a failed ASSERT leaves the test early, so a lowered limit does not reach the
    // tests after it.
    ~LimitGuard() { setrlimit(m_resource, &m_saved); }
    LimitGuard(const LimitGuard&) = delete;
    LimitGuard& operator=(const LimitGuard&) = delete;
    bool ok() const { return m_ok; }

private:
    int m_resource;
    rlimit m_saved{};
    bool m_ok = false;
};

// Reads one figure of /proc/self/status in bytes. The file counts in units of 1024 bytes, and
// stoull skips the blanks before the number and stops at the unit after it: "VmSize:  2048 kB"
// gives 2097152. 0 when the key is not there.
std::uint64_t StatusBytes(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
    }
    return 0;
}

TEST(AvailableMemoryTest, AddressSpaceAndDataLimitsCapIt) {
    const std::uint64_t headroom = 256ull << 20;
    const struct {
        const char* name;
        int resource;
        const char* statusKey;
    } cases[] = {{"address space", RLIMIT_AS, "VmSize"}, {"data", RLIMIT_DATA, "VmData"}};
    const std::uint64_t unlimited = AvailableMemoryBytes();
    // With less than the headroom free, the upper bound below would hold even if the limit were
    // ignored.
    ASSERT_GT(unlimited, headroom) << "the machine has too little memory for this test";
    for (const auto& c : cases) {
        const std::uint64_t used = StatusBytes(c.statusKey);
        ASSERT_GT(used, 0u) << c.name;
        // The limit lies 256 MiB above the present use, so about that much must be reported,
        // between 240 and 256 MiB. The guard ends with each pass, so the two limits are tried one
        // at a time.
        LimitGuard guard(c.resource, used + headroom);
        ASSERT_TRUE(guard.ok()) << c.name;
        const std::uint64_t available = AvailableMemoryBytes();
        EXPECT_LE(available, headroom) << c.name;
        EXPECT_GE(available, headroom - (16ull << 20)) << c.name;  // the test's own growth
    }
    EXPECT_GT(AvailableMemoryBytes(), headroom);  // limits restored
}

TEST(AvailableMemoryTest, ExhaustedLimitGivesZero) {
    const std::uint64_t used = StatusBytes("VmSize");
    // A soft limit may be set below the present use. Limit less use is then negative, and the
    // result must be 0, not a huge wrapped number.
    LimitGuard guard(RLIMIT_AS, used / 2);
    ASSERT_TRUE(guard.ok());
    EXPECT_EQ(AvailableMemoryBytes(), 0u);
}

}  // namespace
}  // namespace sparkburn
