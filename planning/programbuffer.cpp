/*
 * Gathers program text in a queue of blocks, in order. Single lines are copied into blocks the
 * buffer allocates, while blocks handed over are taken without copying. With a sink, each
 * non-empty block handed over flushes the whole queue, and finish() must follow the last line to
 * flush the rest and report a sink failure.
 */
#include "programbuffer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "allocationslack.h"

namespace sparkburn {

namespace {

// The first block, and the first after a block given whole, holds a few lines (the header, the
// closing line), so that it costs no large block of its own.
constexpr std::size_t kFewLinesBytes = 64 << 10;

}  // namespace

ProgramBuffer::ProgramBuffer(std::string_view lineEnd, std::size_t blockBytes, ProgramSink sink)
    : m_lineEnd(lineEnd), m_blockBytes(blockBytes), m_sink(std::move(sink)) {}

void ProgramBuffer::clear() {
    // Throws even if the sink failed on its first piece, as part of it may already be written.
    if (m_given) throw std::logic_error("the program written so far cannot be taken back");
    m_blocks.clear();
}

void ProgramBuffer::appendLine(std::string_view line) {
    const std::size_t size = line.size() + m_lineEnd.size();
    if (m_blocks.empty() || !m_blocks.back().own ||
        m_blocks.back().capacity - m_blocks.back().used < size) {
        // With the default size, the first block has 64 KiB and the next 4 MiB; a longer line
        // raises either to its own size.
        const bool few = m_blocks.empty() || !m_blocks.back().own;
        startBlock(std::max(few ? std::min(kFewLinesBytes, m_blockBytes) : m_blockBytes, size));
    }
    Block& block = m_blocks.back();
    char* end = block.text.get() + block.used;
    std::copy(line.begin(), line.end(), end);
    std::copy(m_lineEnd.begin(), m_lineEnd.end(), end + line.size());
    block.used += size;
}

// The text must already contain its line ends; none are added. An empty block is dropped and does
// not flush held lines.
void ProgramBuffer::appendLines(LineBlock block) {
    if (block.size == 0) return;
    m_blocks.push_back({std::move(block.text), block.size, block.size, false});
    if (m_sink) giveHeld();
}

void ProgramBuffer::giveHeld() {
    // A sink exception is stored instead of thrown, and later text is discarded without calling
    // the sink again.
    if (!m_failure) {
        try {
            for (const Block& block : m_blocks) {
                m_given = true;
                m_sink(std::string_view(block.text.get(), block.used));
            }
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
    m_blocks.clear();
}

void ProgramBuffer::finish() {
    if (m_sink) giveHeld();
    if (m_failure) std::rethrow_exception(m_failure);
}

std::uint64_t ProgramBuffer::bytesToHold(std::uint64_t lines, std::uint64_t characters,
                                         std::uint64_t blocks) const {
    const std::uint64_t text = characters + lines * m_lineEnd.size();
    if (blocks > 0) {  // the lines in the blocks given, and the header and closing line apart
        const std::uint64_t few = 2 * (kFewLinesBytes + AllocationSlack(kFewLinesBytes));
        return m_sink ? few : text + few;
    }
    // For 10 MiB of text in 4 MiB blocks this gives 2 + 2 = 4: the small first block and three
    // full-sized ones.
    const std::uint64_t own = text / m_blockBytes + 2;
    return text + m_blockBytes + own * AllocationSlack(m_blockBytes);
}

void ProgramBuffer::startBlock(std::size_t bytes) {
    m_blocks.push_back({std::make_unique_for_overwrite<char[]>(bytes), bytes, 0, true});
}

// The views point into the blocks and cover only the used part, never the uninitialised rest.
std::vector<std::string_view> ProgramBuffer::pieces() const {
    std::vector<std::string_view> pieces;
    pieces.reserve(m_blocks.size());
    for (const Block& block : m_blocks) {
        pieces.emplace_back(block.text.get(), block.used);
    }
    return pieces;
}

}  // namespace sparkburn
