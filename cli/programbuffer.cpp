#include "programbuffer.h"

#include <algorithm>

namespace sparkburn {

ProgramBuffer::ProgramBuffer(std::string_view lineEnd, std::size_t blockBytes,
                             std::size_t estimateBytes)
    : m_lineEnd(lineEnd),
      m_blockBytes(blockBytes),
      m_estimateBytes(estimateBytes),
      m_worker([this] { estimateBlocks(); }) {}

ProgramBuffer::~ProgramBuffer() {
    {
        const std::lock_guard lock(m_mutex);
        m_sealed.clear();  // a run that failed: its estimate is not wanted
        m_finished = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void ProgramBuffer::clear() {
    std::unique_lock lock(m_mutex);
    waitUntilIdle(lock);
    m_blocks.clear();
    m_estimator = MachineTimeEstimator();
}

void ProgramBuffer::appendLine(std::string_view line) {
    const std::size_t size = line.size() + m_lineEnd.size();
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < size) {
        if (!m_blocks.empty()) {
            seal();
        }
        startBlock(std::max(m_blockBytes, size));
    }
    Block& block = m_blocks.back();
    char* end = block.text.get() + block.used;
    std::copy(line.begin(), line.end(), end);
    std::copy(m_lineEnd.begin(), m_lineEnd.end(), end + line.size());
    block.used += size;
    if (block.used - block.estimated >= m_estimateBytes) {
        seal();
    }
}

void ProgramBuffer::startBlock(std::size_t bytes) {
    m_blocks.push_back({std::make_unique_for_overwrite<char[]>(bytes), bytes});
}

void ProgramBuffer::seal() {
    Block& block = m_blocks.back();
    if (block.used == block.estimated) {
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_sealed.emplace_back(block.text.get() + block.estimated, block.used - block.estimated);
    }
    block.estimated = block.used;
    m_changed.notify_all();
}

MachineTimeEstimate ProgramBuffer::finish() {
    if (!m_blocks.empty()) {
        seal();
    }
    std::unique_lock lock(m_mutex);
    waitUntilIdle(lock);
    m_finished = true;
    lock.unlock();
    m_changed.notify_all();
    m_worker.join();
    return m_estimator.estimate();
}

std::vector<std::string_view> ProgramBuffer::pieces() const {
    std::vector<std::string_view> pieces;
    pieces.reserve(m_blocks.size());
    for (const Block& block : m_blocks) {
        pieces.emplace_back(block.text.get(), block.used);
    }
    return pieces;
}

void ProgramBuffer::waitUntilIdle(std::unique_lock<std::mutex>& lock) {
    m_changed.wait(lock, [this] { return m_sealed.empty() && !m_busy; });
}

void ProgramBuffer::estimateBlocks() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_sealed.empty() || m_finished; });
        if (m_sealed.empty()) {
            return;  // finished, and nothing left to read
        }
        const std::string_view lines = m_sealed.front();
        m_sealed.pop_front();
        m_busy = true;
        lock.unlock();
        m_estimator.addLines(lines);  // these lines no longer change
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

}  // namespace sparkburn
