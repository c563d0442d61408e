#pragma once
// Failures of a processing run. Each carries the exact message the operator sees.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sparkburn {

// The map does not fit in the memory the process can get; raised before any sampling.
class OutOfMemoryError : public std::runtime_error {
public:
    OutOfMemoryError() : std::runtime_error("Out of memory") {}
};

// Throws OutOfMemoryError when `bytes` are more than `available` (the front ends give
// AvailableMemoryBytes(), system/availablememory.h).
inline void CheckMemoryFor(std::uint64_t bytes, std::uint64_t available) {
    if (bytes > available) throw OutOfMemoryError();
}

// The buffers of a run on the job count asked for do not fit in memory, where fewer jobs' would.
class JobsOutOfMemoryError : public std::runtime_error {
public:
    JobsOutOfMemoryError(int jobs, int fitting)
        : std::runtime_error("Out of memory for " + std::to_string(jobs) + " jobs: at most " +
                             std::to_string(fitting) + " fit") {}
};

// A resolution so large that a grid size or a pixel coordinate leaves the 32-bit range.
class GridTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace sparkburn
