#include "programbuffer.h"

#include <algorithm>

namespace sparkburn {

ProgramBuffer::ProgramBuffer(std::string_view lineEnd, std::size_t blockBytes)
    : m_lineEnd(lineEnd), m_blockBytes(blockBytes), m_worker([this] { estimateBlocks(); }) {}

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
    if (m_blocks.empty() || m_blocks.back().size() + size > m_blockBytes) {
        if (!m_blocks.empty()) {
            seal();
        }
        m_blocks.emplace_back().reserve(std::max(m_blockBytes, size));
    }
    m_blocks.back().append(line).append(m_lineEnd);
}

void ProgramBuffer::seal() {
    {
        const std::lock_guard lock(m_mutex);
        m_sealed.push_back(m_blocks.back());
    }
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
    return {m_blocks.begin(), m_blocks.end()};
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
        const std::string_view block = m_sealed.front();
        m_sealed.pop_front();
        m_busy = true;
        lock.unlock();
        m_estimator.addLines(block);  // the block no longer changes
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

}  // namespace sparkburn
