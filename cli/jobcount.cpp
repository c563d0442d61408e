#include "jobcount.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace sparkburn {

int UsableCores() {
    // A mask for more processors than the machine has; sched_getaffinity refuses a smaller one.
    constexpr int kProcessors = 8192;
    cpu_set_t* mask = CPU_ALLOC(kProcessors);
    if (mask == nullptr) return 1;
    const std::size_t size = CPU_ALLOC_SIZE(kProcessors);
    CPU_ZERO_S(size, mask);
    int cores = 0;
    if (sched_getaffinity(0, size, mask) == 0) {
        cores = CPU_COUNT_S(size, mask);
    } else {
        cores = static_cast<int>(std::thread::hardware_concurrency());
    }
    CPU_FREE(mask);
    return std::clamp(cores, 1, kMaxJobs);
}

}  // namespace sparkburn
