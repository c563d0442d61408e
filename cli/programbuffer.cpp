/*
 * Gathers lines into blocks filled front to back: appendLine writes to the last one, startBlock
 * adds another when needed, and pieces() returns views of the used parts without copying.
 */
#include "programbuffer.h"

#include <algorithm>

namespace sparkburn {

ProgramBuffer::ProgramBuffer(std::string_view lineEnd, std::size_t blockBytes)
    : m_lineEnd(lineEnd), m_blockBytes(blockBytes) {}

void ProgramBuffer::clear() { m_blocks.clear(); }

void ProgramBuffer::appendLine(std::string_view line) {
    const std::size_t size = line.size() + m_lineEnd.size();
    // A line and its end are never split: with 10 bytes free, 9 characters plus CR LF need 11, so
    // a new block starts and those 10 stay unused.
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < size) {
        startBlock(std::max(m_blockBytes, size));
    }
    Block& block = m_blocks.back();
    char* end = block.text.get() + block.used;
    std::copy(line.begin(), line.end(), end);
    std::copy(m_lineEnd.begin(), m_lineEnd.end(), end + line.size());
    block.used += size;
}

void ProgramBuffer::startBlock(std::size_t bytes) {
    m_blocks.push_back({std::make_unique_for_overwrite<char[]>(bytes), bytes});
}

std::vector<std::string_view> ProgramBuffer::pieces() const {
    std::vector<std::string_view> pieces;
    pieces.reserve(m_blocks.size());
    for (const Block& block : m_blocks) {
        pieces.emplace_back(block.text.get(), block.used);
    }
    return pieces;
}

}  // namespace sparkburn
