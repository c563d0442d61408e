#pragma once
// How much more memory the process may take before the system refuses it or kills it. Every
// stage that holds something large (the picture, the preview, the run's map and its copies, the
// program text) checks its size against this before it allocates (CheckMemoryFor, beside
// OutOfMemoryError in planning/errors.h), so a job too large for the machine stops with "Out of
// memory" instead of being killed.

#include <cstdint>
#include <string_view>

namespace sparkburn {

// Bytes the process can still allocate: the least of free physical memory and swap
// (MemAvailable + SwapFree), what its address-space and data limits leave, and what its cgroup
// limits leave (CgroupMemoryLeft of /proc/self/cgroup under /sys/fs/cgroup).
std::uint64_t AvailableMemoryBytes();

// Bytes left under the memory limits of a cgroup and of every cgroup above it, the least of
// them: cgroup v2 memory.max - memory.current, or v1 memory.limit_in_bytes -
// memory.usage_in_bytes, where the file cache the kernel can drop (inactive_file of memory.stat)
// counts as free. `selfCgroup` is the text of a /proc/<pid>/cgroup file and `root` the folder
// where the cgroup file systems are mounted (v2 at `root` or `root`/unified, v1 at `root`/memory).
// UINT64_MAX when no limit is set or none can be read.
std::uint64_t CgroupMemoryLeft(std::string_view selfCgroup, std::string_view root);

}  // namespace sparkburn
