#pragma once
// The output pane of a command-line run: collects the program in memory, in blocks of whole
// lines, and works out the machine time of every finished block on a second thread while the
// run goes on, so the estimate costs the run no time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "machinetime.h"
#include "runports.h"

namespace sparkburn {

class ProgramBuffer final : public OutputPane {
public:
    // Each line is followed by `lineEnd`; a block holds about `blockBytes` (a longer line gets
    // a block of its own), and the lines go to the estimating thread every `estimateBytes` or
    // so, which bounds what is left to estimate when the program ends.
    explicit ProgramBuffer(std::string_view lineEnd = "\r\n", std::size_t blockBytes = 4 << 20,
                           std::size_t estimateBytes = 256 << 10);
    ~ProgramBuffer() override;
    ProgramBuffer(const ProgramBuffer&) = delete;
    ProgramBuffer& operator=(const ProgramBuffer&) = delete;

    void clear() override;
    void appendLine(std::string_view line) override;
    // The text and its line ends in blocks, with room at the end of the last. Each block may
    // take 2 MiB more of address space: sparkburn-cli aligns large allocations to huge pages,
    // which glibc does by reserving the alignment on top (an address-space limit counts it).
    std::uint64_t bytesToHold(std::uint64_t lines, std::uint64_t characters) const override {
        const std::uint64_t text = characters + lines * m_lineEnd.size();
        const std::uint64_t blocks = text / m_blockBytes + 1;
        return text + m_blockBytes + blocks * (std::uint64_t(2) << 20);
    }

    // Ends the collection: the estimate of the whole program. No line may follow.
    MachineTimeEstimate finish();
    // The program in order, valid until the buffer changes.
    std::vector<std::string_view> pieces() const;

private:
    // Memory left uninitialised until written, so the pages of a block are first touched
    // in order as lines arrive (and large blocks can get huge pages).
    struct Block {
        std::unique_ptr<char[]> text;
        std::size_t capacity = 0;
        std::size_t used = 0;
        std::size_t estimated = 0;  // bytes already handed to the estimating thread
    };
    void startBlock(std::size_t bytes);
    void seal();  // hands the current block's new lines to the estimating thread
    void waitUntilIdle(std::unique_lock<std::mutex>& lock);
    void estimateBlocks();

    std::string m_lineEnd;
    std::size_t m_blockBytes;
    std::size_t m_estimateBytes;
    std::deque<Block> m_blocks;  // a deque never moves its elements, nor they their text

    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_changed;
    std::deque<std::string_view> m_sealed;  // lines not yet estimated
    bool m_busy = false;                    // a piece is being estimated
    bool m_finished = false;
    MachineTimeEstimator m_estimator;
    std::thread m_worker;  // last: started when the rest is ready
};

}  // namespace sparkburn
