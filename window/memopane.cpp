#include "memopane.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdint>
#include <cstring>
#include <new>

#include "picturesource.h"

namespace sparkburn {
namespace {

constexpr int kChunkLines = 2048;  // about 6 ms of the memo's time

}  // namespace

void MemoPane::clear() {
    m_pending.clear();
    m_sent = 0;
    m_memo.clear();
}

void MemoPane::appendLine(std::string_view line) {
    m_pending.append(line);
    m_pending.push_back('\n');
}

std::size_t MemoPane::chunkEnd() const {
    const char* const data = m_pending.data();
    std::size_t at = m_sent;
    for (int line = 0; line < kChunkLines && at < m_pending.size(); ++line) {
        const void* const next = std::memchr(data + at, '\n', m_pending.size() - at);
        at = static_cast<std::size_t>(static_cast<const char*>(next) - data) + 1;
    }
    return at;
}

void MemoPane::insertChunk(std::size_t end) {
    QTextCursor cursor(m_memo.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(
        QString::fromUtf8(m_pending.data() + m_sent, static_cast<qsizetype>(end - m_sent)));
    m_sent = end;
}

void MemoPane::flushFor(Clock::duration slice) {
    if (!hasPending()) return;
    const Clock::time_point start = Clock::now();
    QTextDocument& document = *m_memo.document();
    // The program is not the operator's edit: keep it off the undo stack, which would otherwise
    // hold a second copy of every line.
    document.setUndoRedoEnabled(false);
    do {
        insertChunk(chunkEnd());
    } while (hasPending() && Clock::now() - start < slice);
    document.setUndoRedoEnabled(true);
    if (!hasPending()) {
        m_pending.clear();
        m_sent = 0;
    }
    // As lines are added the caret follows them, so the pane shows the newest line.
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    m_memo.setTextCursor(end);
}

void MemoPane::flush() { flushFor(Clock::duration::max()); }

void MemoPane::flushIfRoomElseDrop() noexcept {
    // The memo holds a line in about 200 bytes; far more than that for safety.
    constexpr std::uint64_t kRoomPerByte = 64;
    constexpr std::uint64_t kRoomBeyond = std::uint64_t{64} << 20;
    try {
        const std::uint64_t unsent = m_pending.size() - m_sent;
        if (AvailableMemoryBytes() > unsent * kRoomPerByte + kRoomBeyond) flush();
    } catch (const std::bad_alloc&) {
        // Taking the measure or the text failed: nothing more goes in.
    }
    std::string().swap(m_pending);  // gives the memory back
    m_sent = 0;
}

}  // namespace sparkburn
