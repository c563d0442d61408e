#pragma once
// The planning core's output pane over Memo1. A run appends hundreds of thousands of lines, one
// call each, many times faster than the memo takes them in (about 3 us a line); they are
// collected here and reach the memo in chunks of whole lines, a time slice at a time, so the
// window can repaint and take commands between slices.

#include <chrono>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "boardio.h"
#include "errors.h"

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
    // After memory ran out: flush() when the memory left clearly takes the lines not yet in
    // the memo, otherwise they are dropped, which gives their memory back. The memo's text
    // engine does not survive an allocation failing inside it.
    void flushIfRoomElseDrop() noexcept;

private:
    void insertChunk(std::size_t end);
    std::size_t chunkEnd() const;

    QPlainTextEdit& m_memo;
    std::string m_pending;   // UTF-8, every line followed by '\n'
    std::size_t m_sent = 0;  // bytes of m_pending already in the memo
};

// Runs `write`, a writer of the pane's lines, and then puts what it wrote into the memo, also
// when it fails: the lines written until then stay. Not a destructor: putting lines into the
// memo allocates, and an allocation that fails while the stack unwinds ends the program.
template <class Write>
void WriteThenFlush(MemoPane& pane, Write&& write) {
    try {
        write();
    } catch (const std::bad_alloc&) {
        pane.flushIfRoomElseDrop();
        throw;
    } catch (const OutOfMemoryError&) {  // the run's own name for a failed allocation
        pane.flushIfRoomElseDrop();
        throw;
    } catch (...) {
        pane.flush();
        throw;
    }
    pane.flush();
}

}  // namespace sparkburn
