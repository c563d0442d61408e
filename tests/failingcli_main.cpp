// sparkburn-cli with one allocation made to fail, for the test of what a run does when memory
// runs out anywhere: the executable's own main and operator new, but operator new counts the
// calls from the start of the run (after the application object, which Qt cannot make without
// memory) and throws std::bad_alloc at call SPARKBURN_FAIL_ALLOCATION (1 for the first). Without
// it nothing fails, and the last line on standard error gives the calls the run made.

#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "clirun.h"
#include "largeallocations.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long long> g_calls{0};
long long g_failAt = 0;  // 0: never

}  // namespace

void* operator new(std::size_t bytes) {
    if (g_counting.load(std::memory_order_relaxed) && g_calls.fetch_add(1) + 1 == g_failAt)
        throw std::bad_alloc();
    if (void* block = sparkburn::AllocateForCli(bytes)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

int main(int argc, char* argv[]) {
    std::signal(SIGPIPE, SIG_IGN);  // as sparkburn-cli's main
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    QCoreApplication application(argc, argv);
    const char* failAt = std::getenv("SPARKBURN_FAIL_ALLOCATION");
    g_failAt = failAt ? std::atoll(failAt) : 0;
    g_counting = true;
    const int status = sparkburn::RunCommandLine(arguments, std::cout, std::cerr);
    g_counting = false;
    if (g_failAt == 0) std::fprintf(stderr, "allocations: %lld\n", g_calls.load());
    return status;
}
