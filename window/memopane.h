#pragma once
// The planning core's output pane over Memo1. A run appends hundreds of thousands of lines, one
// call each; they are collected here and reach the memo in one insertion at every flush (the
// event pump flushes before it lets the window repaint, and every writer flushes when done).

#include <string>
#include <string_view>

#include "boardio.h"

class QPlainTextEdit;

namespace sparkburn {

class MemoPane final : public OutputPane {
public:
    explicit MemoPane(QPlainTextEdit& memo) : m_memo(memo) {}
    MemoPane(const MemoPane&) = delete;
    MemoPane& operator=(const MemoPane&) = delete;

    void clear() override;
    void appendLine(std::string_view line) override;
    // The collected lines go to the end of the memo, and the memo shows its end.
    void flush();

private:
    QPlainTextEdit& m_memo;
    std::string m_pending;  // UTF-8, every line followed by '\n'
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
