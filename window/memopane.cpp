#include "memopane.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace sparkburn {

void MemoPane::clear()
{
    m_pending.clear();
    m_memo.clear();
}

void MemoPane::appendLine(std::string_view line)
{
    m_pending.append(line);
    m_pending.push_back('\n');
}

void MemoPane::flush()
{
    if (m_pending.empty())
        return;
    QTextDocument& document = *m_memo.document();
    // The program is not the operator's edit: keep it off the undo stack, which would otherwise
    // hold a second copy of every line.
    document.setUndoRedoEnabled(false);
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8(m_pending.data(), static_cast<qsizetype>(m_pending.size())));
    m_pending.clear();
    document.setUndoRedoEnabled(true);
    // As lines are added the caret follows them, so the pane shows the newest line.
    m_memo.setTextCursor(end);
}

}  // namespace sparkburn
