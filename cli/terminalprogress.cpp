/*
 * Rewrites one terminal line with the stage and percentage, at intervals held by a steady clock,
 * and wipes it on destruction if anything was drawn.
 */
#include "terminalprogress.h"

#include <unistd.h>

#include <iostream>

namespace sparkburn {
namespace {

constexpr const char* kBlankLine = "\r                              \r";

}  // namespace

// Calls within the first interval draw nothing, so a quick run leaves the terminal untouched.
TerminalProgress::TerminalProgress(std::ostream& terminal)
    : m_terminal(terminal), m_next(Clock::now() + kInterval) {}

TerminalProgress::~TerminalProgress() {
    if (m_shown) {
        m_terminal << kBlankLine << std::flush;
    }
}

void TerminalProgress::progress(RunStage stage, std::int64_t done, std::int64_t total) {
    const Clock::time_point now = Clock::now();
    if (now < m_next) {
        return;
    }
    m_next = now + kInterval;
    const long double share = total > 0 ? static_cast<long double>(done) / total : 0;
    // Truncates: 999 of 1000 shows 99%, and a total of 0 shows 0%.
    const int percent = static_cast<int>(share * 100);
    m_terminal << '\r' << RunStageName(stage) << ' ' << percent << "%   " << std::flush;
    m_shown = true;
}

bool IsTerminal(const std::ostream& err) {
    const bool isStderr = &err == &std::cerr || &err == &std::clog;
    return isStderr && isatty(STDERR_FILENO) == 1;
}

}  // namespace sparkburn
