#pragma once
// The planning core's output pane over Memo1. A run appends hundreds of thousands of lines, one
// call each: they go straight into the pane's line store, a copy of their bytes and one index
// entry, and show() makes them visible at the run's pauses (the scroll range, the view, the
// accessibility bus), once for all the lines of a pause.

#include <string_view>

#include "runports.h"

namespace sparkburn {

class ProgramMemo;

class MemoPane final : public OutputPane {
public:
    explicit MemoPane(ProgramMemo& memo) : m_memo(memo) {}
    MemoPane(const MemoPane&) = delete;
    MemoPane& operator=(const MemoPane&) = delete;

    void clear() override;
    void appendLine(std::string_view line) override;
    void show();

private:
    ProgramMemo& m_memo;
};

// Runs `write`, a writer of the pane's lines, and shows what it wrote, also when it fails: the
// lines written until then stay. Not a destructor: showing lays lines out and allocates, and
// an allocation that fails while the stack unwinds ends the program.
template <class Write>
void WriteThenShow(MemoPane& pane, Write&& write) {
    try {
        write();
    } catch (...) {
        pane.show();
        throw;
    }
    pane.show();
}

}  // namespace sparkburn
