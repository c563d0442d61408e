#include "bandhandover.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace sparkburn {

BandHandOver::BandHandOver(std::size_t bands, std::size_t ahead, Give give)
    : m_ahead(std::max<std::size_t>(ahead, 1)), m_give(std::move(give)), m_written(bands) {}

void BandHandOver::levelsKnown(std::size_t count) {
    std::lock_guard lock(m_mutex);
    assert(count >= m_levels && count <= m_written.size());
    for (std::size_t b = m_levels; b < count && b < m_levels + kSlots; ++b) slotOf(b).notify_all();
    m_levels = count;
}

bool BandHandOver::waitToStart(std::size_t band) {
    std::unique_lock lock(m_mutex);
    slotOf(band).wait(lock,
                      [&] { return m_stopped || (band < m_levels && band < m_given + m_ahead); });
    return !m_stopped;
}

void BandHandOver::markWritten(std::size_t band) {
    std::unique_lock lock(m_mutex);
    assert(band < m_written.size() && !m_written[band]);
    m_written[band] = true;
    // A giver under way looks at the flags again before it lets go, so it takes this band.
    if (!m_giving && band == m_given) giveWritten(lock);
}

// Gives the written bands from the first not given on, the lock let go around each give, so the
// writers go on meanwhile; keeps at it while the next one is written.
void BandHandOver::giveWritten(std::unique_lock<std::mutex>& lock) {
    m_giving = true;
    while (!m_stopped && m_given < m_written.size() && m_written[m_given]) {
        const std::size_t band = m_given;
        lock.unlock();
        try {
            m_give(band);
        } catch (...) {
            lock.lock();
            m_giving = false;
            m_stopped = true;
            wakeAll();
            lock.unlock();
            throw;
        }
        lock.lock();
        ++m_given;
        slotOf(m_given + m_ahead - 1).notify_all();  // the band the window now lets in
    }
    m_giving = false;
}

void BandHandOver::stop() noexcept {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    wakeAll();
}

void BandHandOver::wakeAll() {
    for (std::condition_variable& slot : m_slots) slot.notify_all();
}

std::size_t BandHandOver::given() const {
    std::lock_guard lock(m_mutex);
    return m_given;
}

bool BandHandOver::stopped() const {
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

}  // namespace sparkburn
