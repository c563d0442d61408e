#pragma once
// Progress of a run on a terminal: one line, rewritten at most ten times a second.

#include <chrono>
#include <ostream>

#include "processingrun.h"

namespace sparkburn {

class TerminalProgress final : public RunProgress {
public:
    explicit TerminalProgress(std::ostream& terminal);
    ~TerminalProgress() override;  // wipes the line, so what follows starts at its beginning
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void progress(RunStage stage, std::int64_t done, std::int64_t total) override;

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{100};

    std::ostream& m_terminal;
    Clock::time_point m_next;
    bool m_shown = false;
};

// True when `err` is the process's standard error and that is a terminal.
bool IsTerminal(const std::ostream& err);

}  // namespace sparkburn
