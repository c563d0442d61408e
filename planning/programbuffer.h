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

#include "runplan.h"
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
    // Keeps the block as it is, after what came before.
    void appendLines(LineBlock block) override;
    // What it does with a block, for the run's plan: keeps it, or with a sink passes it on.
    PaneBlocks blocks() const { return m_sink ? PaneBlocks::PassedOn : PaneBlocks::Kept; }
    // What holding the program costs, for the run's plan (RunPlan::programBytes): the text and
    // its line ends: where all come line by line, in blocks of its own with room
    // at the end of the last, each with the allocator's slack (AllocationSlack); where most
    // come as blocks, those kept as they are and the header and the
    // closing line in two small blocks of its own. With a sink and blocks to pass on, only the
    // two small blocks: the blocks go on as they come.
    std::uint64_t bytesToHold(std::uint64_t lines, std::uint64_t characters,
                              std::uint64_t blocks) const;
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
