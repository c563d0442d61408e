#pragma once
// How many threads a command-line run uses by default.

namespace sparkburn {

// The most jobs --jobs takes: far more threads than any machine's cores only cost memory.
inline constexpr int kMaxJobs = 1024;

// The cores this process may run on (its CPU affinity mask, which taskset and container
// runtimes set), at least 1 and at most kMaxJobs.
int UsableCores();

}  // namespace sparkburn
