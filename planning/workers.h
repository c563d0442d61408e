#pragma once
// The threads a run may spread its stages over where nothing waits for it between rows (the
// command line, benchmarks). A stage splits its work into tasks whose results do not depend on
// the order they run in; the window's run has one job, and every stage then runs on the calling
// thread as before.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sparkburn {

class Workers {
public:
    // `jobs` threads in all, the calling one included (fewer than 1 counts as 1); the others are
    // started here and wait for work until the destructor. Where the system starts no more
    // (std::system_error: too many processes, no room for a stack), the ones started so far
    // are all there is, down to the calling thread alone; jobs() says how many, and
    // unstarted() why the others are not. Any other failure (std::bad_alloc) leaves here.
    // With `exactly`, a run may not go on fewer jobs when the buffers of all would not fit
    // (mayRunFewer).
    explicit Workers(int jobs, bool exactly = false);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // The threads the batches run on, the calling one included: all started, unless fewer are
    // asked for (useJobs).
    int jobs() const { return m_active; }
    // The most jobs there are: the threads started and the calling one.
    int started() const { return static_cast<int>(m_threads.size()) + 1; }
    // From the next batch on, runs on `jobs` of the threads (1 to started()), the rest idle:
    // fewer threads for a run whose buffers for all would not fit. Not during forEach.
    void useJobs(int jobs);
    // Whether a run short of memory may go on fewer jobs than these.
    bool mayRunFewer() const { return !m_exactly; }
    // The system's reason for the threads asked for and not started; none when all were.
    std::error_code unstarted() const { return m_unstarted; }

    // Calls task(i) once for every i in [0, count), on any of the threads, and returns when all
    // calls have returned. Tasks are handed out in increasing order, each to a thread that starts
    // it at once: when task i starts, every task below it is running or done on another thread
    // (or done on this one), so a task may wait for anything a lower task does without waiting
    // for it in turn. The calling thread takes tasks too, and after each of its own calls
    // `between(done)` with the number of tasks finished so far (for progress; never from another
    // thread). When a task throws, the tasks not yet started are skipped and the first exception
    // is rethrown here; a task that waits for another must be woken when that one fails. Not
    // reentrant.
    void forEach(std::int64_t count, const std::function<void(std::int64_t)>& task,
                 const std::function<void(std::int64_t)>& between = {});

private:
    void stop() noexcept;  // ends and joins every thread
    void serve(int index);
    void runTasks();
    void fail(std::exception_ptr error);

    std::vector<std::thread> m_threads;
    std::error_code m_unstarted;
    std::mutex m_mutex;
    std::condition_variable m_wake;      // workers: a new batch, or the end
    std::condition_variable m_finished;  // the caller: every worker has left the batch
    std::uint64_t m_batch = 0;           // counts batches, so a worker takes each once
    bool m_stopping = false;
    bool m_exactly = false;
    int m_active = 1;  // jobs(); worker t takes batches while t + 1 < m_active
    int m_busy = 0;    // workers still inside the current batch

    // The current batch; written by the caller only while no worker is inside one.
    const std::function<void(std::int64_t)>* m_task = nullptr;
    std::int64_t m_count = 0;
    std::int64_t m_next = 0;  // under m_mutex
    std::int64_t m_done = 0;  // under m_mutex
    std::exception_ptr m_error;
};

// Splits [0, count) into `parts` consecutive ranges of nearly equal size; returns range `part`
// as [first, last).
struct Range {
    std::int64_t first = 0;
    std::int64_t last = 0;
};
Range PartOf(std::int64_t count, std::int64_t parts, std::int64_t part);

}  // namespace sparkburn
