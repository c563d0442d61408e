// sparkburn-cli as the tests probe it: the executable's own main and operator new, with two
// hooks. Operator new counts the calls from the start of the run and throws std::bad_alloc at call
// SPARKBURN_FAIL_ALLOCATION (1 for the first), for the test of what a run does when memory runs
// out anywhere. Without it nothing fails, and the last three lines on standard error give the
// calls the run made, the bytes its memory check counted it to hold at once, and the resident
// memory the run added at its peak (VmHWM, reset where the run starts, less VmRSS there).

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "clirun.h"
#include "largeallocation.h"
#include "largeallocations.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long long> g_calls{0};
long long g_failAt = 0;  // 0: never

}  // namespace

void* operator new(std::size_t bytes) {
    if (g_counting.load(std::memory_order_relaxed) && g_calls.fetch_add(1) + 1 == g_failAt)
        throw std::bad_alloc();
    if (void* block = sparkburn::TryAllocateLarge(bytes)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

// As sparkburn-cli's: the nothrow forms go the same way.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

// A field of /proc/self/status, in bytes; 0 where there is none.
unsigned long long StatusBytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    unsigned long long kilobytes = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
            kilobytes = std::strtoull(line + length, nullptr, 10);
    std::fclose(status);
    return kilobytes * 1024;
}

// Starts the peak resident memory again from the present.
void ResetPeak() {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

int main(int argc, char* argv[]) {
    sparkburn::SetUpAllocatorForCli();
    std::signal(SIGPIPE, SIG_IGN);  // as sparkburn-cli's main
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const char* failAt = std::getenv("SPARKBURN_FAIL_ALLOCATION");
    g_failAt = failAt ? std::atoll(failAt) : 0;
    ResetPeak();
    const unsigned long long before = StatusBytes("VmRSS:");
    std::uint64_t counted = 0;
    g_counting = true;
    const int status = sparkburn::RunCommandLine(arguments, std::cout, std::cerr, &counted);
    g_counting = false;
    const unsigned long long peak = StatusBytes("VmHWM:");
    if (g_failAt == 0)
        std::fprintf(stderr, "allocations: %lld\ncounted: %llu\npeak: %llu\n", g_calls.load(),
                     static_cast<unsigned long long>(counted), peak > before ? peak - before : 0);
    return status;
}
