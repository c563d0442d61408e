/*
 * Runs batches of numbered tasks on a fixed set of threads plus the calling one. forEach publishes
 * a batch under m_mutex and wakes the workers; serve notices the new batch number and, like the
 * caller, draws indices from m_next until none remain. A batch ends when the last active worker
 * has left it, not when the last index is handed out.
 */
#include "workers.h"

#include <algorithm>
#include <utility>

namespace sparkburn {

Workers::Workers(int jobs, bool exactly) : m_exactly(exactly) {
    const int others = std::max(jobs, 1) - 1;
    m_threads.reserve(static_cast<std::size_t>(others));
    try {
        for (int t = 0; t < others; ++t) m_threads.emplace_back([this, t] { serve(t); });
    } catch (const std::system_error& e) {
        m_unstarted = e.code();  // the run goes on with the threads that did start
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread terminates the program, so the threads already started are joined here.
        stop();
        throw;
    }
    m_active = started();
}

void Workers::useJobs(int jobs) {
    std::lock_guard lock(m_mutex);
    m_active = std::clamp(jobs, 1, started());
}

Workers::~Workers() { stop(); }

void Workers::stop() noexcept {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so no worker can test its wait condition, miss the notification and
        // then sleep on.
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
}

void Workers::serve(int index) {
    std::uint64_t seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || (m_batch != seen && index + 1 < m_active); });
        if (m_stopping) return;
        seen = m_batch;
        lock.unlock();
        runTasks();
        lock.lock();
        if (--m_busy == 0) m_finished.notify_one();
    }
}

void Workers::runTasks() {
    for (;;) {
        std::int64_t i;
        {
            std::lock_guard lock(m_mutex);
            if (m_next >= m_count) return;
            i = m_next++;
        }
        try {
            (*m_task)(i);
        } catch (...) {
            fail(std::current_exception());
        }
        std::lock_guard lock(m_mutex);
        ++m_done;
    }
}

void Workers::fail(std::exception_ptr error) {
    std::lock_guard lock(m_mutex);
    if (!m_error) m_error = error;
    m_next = m_count;  // the tasks not started are skipped
}

void Workers::forEach(std::int64_t count, const std::function<void(std::int64_t)>& task,
                      const std::function<void(std::int64_t)>& between) {
    if (count <= 0) return;
    {
        std::lock_guard lock(m_mutex);
        m_task = &task;
        m_count = count;
        m_next = 0;
        m_done = 0;
        m_error = nullptr;
        // Each active worker takes 1 off this count on leaving, even one that found no index left.
        m_busy = m_active - 1;
        ++m_batch;
    }
    m_wake.notify_all();
    for (;;) {
        std::int64_t i;
        {
            std::lock_guard lock(m_mutex);
            if (m_next >= m_count) break;
            i = m_next++;
        }
        std::int64_t done;
        try {
            task(i);
        } catch (...) {
            fail(std::current_exception());
        }
        {
            std::lock_guard lock(m_mutex);
            done = ++m_done;
        }
        if (!between) continue;
        try {
            between(done);
        } catch (...) {
            fail(std::current_exception());  // the workers still finish their calls first
        }
    }
    std::unique_lock lock(m_mutex);
    // Waiting for the workers to leave keeps `task` and the batch fields valid for as long as one
    // may read them.
    m_finished.wait(lock, [&] { return m_busy == 0; });
    m_task = nullptr;
    if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
}

// The first count % parts ranges take one extra element: count 10 in 4 parts gives [0, 3), [3, 6),
// [6, 8) and [8, 10). `parts` must not be 0.
Range PartOf(std::int64_t count, std::int64_t parts, std::int64_t part) {
    const std::int64_t size = count / parts, rest = count % parts;
    const std::int64_t first = part * size + std::min(part, rest);
    return {first, first + size + (part < rest ? 1 : 0)};
}

}  // namespace sparkburn
