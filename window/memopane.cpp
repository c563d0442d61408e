/*
 * Passes a run's lines on to the memo, cutting each to the line store's byte limit.
 */
#include "memopane.h"

#include "linestore.h"
#include "programmemo.h"

namespace sparkburn {

void MemoPane::clear() { m_memo.clear(); }

void MemoPane::appendLine(std::string_view line) {
    m_memo.appendLine(line.substr(0, LineStore::kMaxLineBytes));
}

void MemoPane::show() { m_memo.linesArrived(); }

}  // namespace sparkburn
