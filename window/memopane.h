#pragma once
// The planning core's output pane over Memo1. A run appends hundreds of thousands of lines, one
// call each, many times faster than the memo takes them in (about 3 us a line); they are
// collected here and reach the memo in chunks of whole lines, a time slice at a time, so the
// window can repaint and take commands between slices.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "boardio.h"

class QPlainTextEdit;

namespace sparkburn {

class MemoPane final : public OutputPane {
public:
    using Clock = std::chrono::steady_clock;
    // What one pause of a run may spend feeding the memo.
    static constexpr Clock::duration kSlice = std::chrono::milliseconds(40);

    explicit MemoPane(QPlainTextEdit& memo) : m_memo(memo) {}
    MemoPane(const MemoPane&) = delete;
    MemoPane& operator=(const MemoPane&) = delete;

    void clear() override;
    void appendLine(std::string_view line) override;

    bool hasPending() const { return m_sent < m_pending.size(); }
    // Whole lines go to the end of the memo until `slice` has passed (one chunk at least); the
    // memo then shows its end. The rest waits for the next call.
    void flushFor(Clock::duration slice);
    void flush();

private:
    void insertChunk(std::size_t end);
    std::size_t chunkEnd() const;

    QPlainTextEdit& m_memo;
    std::string m_pending;   // UTF-8, every line followed by '\n'
    std::size_t m_sent = 0;  // bytes of m_pending already in the memo
};

// Flushes the pane when a writer's scope ends, also when the writer fails: the lines written
// until then stay.
class PaneFlush {
public:
    explicit PaneFlush(MemoPane& pane) : m_pane(pane) {}
    ~PaneFlush() { m_pane.flush(); }
    PaneFlush(const PaneFlush&) = delete;
    PaneFlush& operator=(const PaneFlush&) = delete;

private:
    MemoPane& m_pane;
};

}  // namespace sparkburn
