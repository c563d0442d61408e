#pragma once
// The output pane of a command-line run: collects the program in memory, in blocks of whole
// lines, its own or ones given to it whole; or, with a sink, passes it on as the blocks come.

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runports.h"

namespace sparkburn {

// Takes the program's text in order; throws when it cannot.
using ProgramSink = std::function<void(std::string_view)>;

class ProgramBuffer final : public OutputPane {
public:
    // Each line is followed by `lineEnd`; a block holds about `blockBytes` (a longer line gets
    // a block of its own). With a `sink`, each block given whole goes to it at once, after the
    // lines before it, and is let go; lines alone (the header, before the run has passed its
    // memory check, and the closing line) are held until then or until finish().
    explicit ProgramBuffer(std::string_view lineEnd = "\r\n", std::size_t blockBytes = 4 << 20,
                           ProgramSink sink = {});
    ProgramBuffer(const ProgramBuffer&) = delete;
    ProgramBuffer& operator=(const ProgramBuffer&) = delete;

    void clear() override;
    void appendLine(std::string_view line) override;
    std::string_view lineEnd() const override { return m_lineEnd; }
    bool keepsBlocks() const override { return true; }
    bool passesBlocksOn() const override { return static_cast<bool>(m_sink); }
    // Keeps the block as it is, after what came before.
    void appendLines(LineBlock block) override;
    // The text and its line ends in blocks, with room at the end of the last. Each block may
    // take 2 MiB more of address space: sparkburn-cli aligns large allocations to huge pages,
    // which glibc does by reserving the alignment on top (an address-space limit counts it); a
    // block given whole may also have been rounded up to huge pages.
    std::uint64_t bytesToHold(std::uint64_t lines, std::uint64_t characters,
                              std::uint64_t blocks) const override {
        constexpr std::uint64_t kHugePage = std::uint64_t(2) << 20;
        const std::uint64_t text = characters + lines * m_lineEnd.size();
        const std::uint64_t own = text / m_blockBytes + 2;
        return text + m_blockBytes + own * kHugePage + blocks * 2 * kHugePage;
    }

    // The program in order (with a sink, what it still holds), valid until the buffer changes.
    std::vector<std::string_view> pieces() const;
    // Gives the sink what is left, then rethrows its first failure: once the sink has failed,
    // the rest of the program is let go unwritten, and the run goes on to its end.
    void finish();

private:
    // Memory left uninitialised until written, so the pages of a block are first touched
    // in order as lines arrive (and large blocks can get huge pages).
    struct Block {
        std::unique_ptr<char[]> text;
        std::size_t capacity = 0;
        std::size_t used = 0;
        bool own = true;  // lines may be added to it
    };
    void startBlock(std::size_t bytes);
    void giveHeld();

    std::string m_lineEnd;
    std::size_t m_blockBytes;
    std::deque<Block> m_blocks;  // a deque never moves its elements, nor they their text
    ProgramSink m_sink;
    bool m_given = false;  // whether the sink has had any text, which clear() cannot take back
    std::exception_ptr m_failure;
};

}  // namespace sparkburn
