// Memo1's keyboard: caret moves by character, word, row, page and text, and the operator's
// edits with their undo history and the clipboard.

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cassert>
#include <limits>

#include "programmemo.h"
#include "storedtext.h"

namespace sparkburn {
namespace {

bool IsWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Keys that neither move nor edit: a modifier alone (F10 comes as a lone Alt), a function key,
// Escape. A paste going in goes on past them.
bool LeavesTheTextAlone(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Escape:
        case Qt::Key_unknown:
            return true;
        default:
            return key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F35;
    }
}

}  // namespace

// --- moving ---------------------------------------------------------------------------------

TextPos ProgramMemo::endOfText() const {
    return {lineCount() - 1, static_cast<int>(lineText(lineCount() - 1).size())};
}

TextPos ProgramMemo::nextChar(TextPos at) const {
    const auto layout = layoutOf(at.line);
    if (at.column < layout->text().size()) return {at.line, layout->nextCursorPosition(at.column)};
    return at.line + 1 < lineCount() ? TextPos{at.line + 1, 0} : at;
}

TextPos ProgramMemo::previousChar(TextPos at) const {
    if (at.column > 0) return {at.line, layoutOf(at.line)->previousCursorPosition(at.column)};
    if (at.line == 0) return at;
    return {at.line - 1, static_cast<int>(lineText(at.line - 1).size())};
}

TextPos ProgramMemo::nextWord(TextPos at) const {
    const auto layout = layoutOf(at.line);
    if (at.column >= layout->text().size())
        return at.line + 1 < lineCount() ? TextPos{at.line + 1, 0} : at;
    return {at.line, layout->nextCursorPosition(at.column, QTextLayout::SkipWords)};
}

TextPos ProgramMemo::previousWord(TextPos at) const {
    if (at.column == 0) return previousChar(at);
    return {at.line, layoutOf(at.line)->previousCursorPosition(at.column, QTextLayout::SkipWords)};
}

TextPos ProgramMemo::rowMove(TextPos at, int rows) const {
    auto layout = layoutOf(at.line);
    int row = layout->lineForTextPosition(at.column).lineNumber();
    const qreal x = m_desiredX >= 0 ? m_desiredX : layout->lineAt(row).cursorToX(at.column);
    for (; rows > 0; --rows) {
        if (row + 1 < layout->lineCount()) {
            ++row;
        } else if (at.line + 1 < lineCount()) {
            layout = layoutOf(++at.line);
            row = 0;
        } else {
            break;
        }
    }
    for (; rows < 0; ++rows) {
        if (row > 0) {
            --row;
        } else if (at.line > 0) {
            layout = layoutOf(--at.line);
            row = layout->lineCount() - 1;
        } else {
            break;
        }
    }
    return {at.line, layout->lineAt(row).xToCursor(x)};
}

TextPos ProgramMemo::rowStart(TextPos at, bool end) const {
    const auto layout = layoutOf(at.line);
    const QTextLine row = layout->lineForTextPosition(at.column);
    if (!end) return {at.line, row.textStart()};
    int column = row.textStart() + row.textLength();
    // A wrapped row ends before the blank where it broke, as an ordinary field's End does.
    if (row.lineNumber() + 1 < layout->lineCount() && column > row.textStart()) --column;
    return {at.line, column};
}

void ProgramMemo::moveCaret(TextPos to, bool keepAnchor) {
    const bool changed = to != m_caret || (!keepAnchor && m_anchor != to);
    m_caret = to;
    if (!keepAnchor) m_anchor = to;
    m_typing = false;
    operatorActs();
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (changed) {
        emit selectionChanged();
        if (QAccessible::isActive()) {
            QAccessibleTextCursorEvent event(this, static_cast<int>(offsetOf(m_caret)));
            QAccessible::updateAccessibility(&event);
        }
    }
}

void ProgramMemo::setSelection(TextPos anchor, TextPos caret) {
    finishPaste();
    m_anchor = anchor;
    moveCaret(caret, true);
}

void ProgramMemo::selectAll() {
    finishPaste();
    m_anchor = {};
    moveCaret(endOfText(), true);
}

void ProgramMemo::selectWordAt(TextPos at) {
    const QString text = lineText(at.line);
    int start = at.column;
    int end = at.column;
    while (start > 0 && IsWordCharacter(text[start - 1])) --start;
    while (end < text.size() && IsWordCharacter(text[end])) ++end;
    setSelection({at.line, start}, {at.line, end});
}

bool ProgramMemo::moveKey(QKeyEvent* event) {
    struct Move {
        QKeySequence::StandardKey move, select;
        TextPos (ProgramMemo::*to)(TextPos) const;
    };
    static const Move kMoves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, &ProgramMemo::nextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         &ProgramMemo::previousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, &ProgramMemo::nextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
         &ProgramMemo::previousWord},
    };
    for (const Move& m : kMoves) {
        const bool select = event->matches(m.select);
        if (!select && !event->matches(m.move)) continue;
        TextPos to = (this->*m.to)(m_caret);
        // Left or right with a selection and no Shift lands on its edge, as in any field.
        if (!select && hasSelection() && m.move == QKeySequence::MoveToNextChar)
            to = std::max(m_caret, m_anchor);
        if (!select && hasSelection() && m.move == QKeySequence::MoveToPreviousChar)
            to = std::min(m_caret, m_anchor);
        m_desiredX = -1;
        moveCaret(to, select);
        return true;
    }
    struct RowMove {
        QKeySequence::StandardKey move, select;
        int rows;  // 0: start of row, 1 end of row, else in pages (±100) or rows
    };
    const int page = visibleRows();
    const RowMove kRows[] = {
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, 1},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, -1},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, page},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, -page},
    };
    for (const RowMove& m : kRows) {
        const bool select = event->matches(m.select);
        if (!select && !event->matches(m.move)) continue;
        const TextPos to = rowMove(m_caret, m.rows);
        if (m_desiredX < 0) {
            const auto layout = layoutOf(m_caret.line);
            m_desiredX = layout->lineForTextPosition(m_caret.column).cursorToX(m_caret.column);
        }
        if (m.rows == page || m.rows == -page) {
            const auto first =
                static_cast<std::ptrdiff_t>(m_firstLine) + (m.rows > 0 ? page : -page);
            scrollToLine(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, first)));
        }
        const qreal keep = m_desiredX;
        moveCaret(to, select);
        m_desiredX = keep;
        return true;
    }
    struct EdgeMove {
        QKeySequence::StandardKey move, select;
        int kind;  // 0 row start, 1 row end, 2 text start, 3 text end
    };
    static const EdgeMove kEdges[] = {
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, 0},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, 1},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, 2},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, 3},
    };
    for (const EdgeMove& m : kEdges) {
        const bool select = event->matches(m.select);
        if (!select && !event->matches(m.move)) continue;
        const TextPos to =
            m.kind < 2 ? rowStart(m_caret, m.kind == 1) : (m.kind == 2 ? TextPos{} : endOfText());
        m_desiredX = -1;
        moveCaret(to, select);
        return true;
    }
    return false;
}

// --- editing ------------------------------------------------------------------------------

void ProgramMemo::replaceRange(TextPos from, TextPos to, const QString& text, bool mergeTyping) {
    assert(!m_paste && "an earlier paste goes in before the positions of an edit are taken");
    TextLines lines(text);
    while (!lines.step(m_store, std::numeric_limits<qsizetype>::max())) {
    }
    replaceWith(from, to, lines, mergeTyping);
}

void ProgramMemo::replaceWith(TextPos from, TextPos to, TextLines& text, bool mergeTyping) {
    if (from > to) std::swap(from, to);
    const QString head = lineText(from.line).left(from.column);
    const QString tail = lineText(to.line).mid(to.column);
    auto edit = std::make_unique<Edit>();
    edit->first = from.line;
    edit->caretBefore = to;
    for (std::size_t line = from.line; line <= to.line; ++line)
        edit->before.push_back(m_store.entry(line));
    StoredEnd end;
    edit->after = text.finish(m_store, head, tail, end);
    edit->caretAfter = {from.line + end.line, end.column};
    m_store.replace(edit->first, edit->before.size(), edit->after);

    m_history.resize(m_done);  // a new edit drops what was undone
    Edit* last = m_done > 0 ? m_history[m_done - 1].get() : nullptr;
    if (mergeTyping && m_typing && last && last->after.size() == 1 && edit->before.size() == 1 &&
        edit->after.size() == 1 && last->first == edit->first && last->caretAfter == from &&
        from == to) {
        // Typed text goes on the same undo step as the text typed just before it.
        last->after = edit->after;
        last->caretAfter = edit->caretAfter;
    } else {
        m_history.push_back(std::move(edit));
        ++m_done;
    }
    const TextPos caret = m_history[m_done - 1]->caretAfter;
    m_anchor = m_caret = caret;
    m_typing = mergeTyping;
    textEdited();
}

void ProgramMemo::applyEdit(Edit& edit, bool forward) {
    const auto& from = forward ? edit.before : edit.after;
    const auto& to = forward ? edit.after : edit.before;
    m_store.replace(edit.first, from.size(), to);
    m_anchor = m_caret = forward ? edit.caretAfter : edit.caretBefore;
    m_typing = false;
    textEdited();
}

void ProgramMemo::textEdited() {
    operatorActs();
    m_offsets.clear();
    dropLayouts();
    m_desiredX = -1;
    updateScrollRange();
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&event);
    }
    emit textChanged();
    emit selectionChanged();
}

void ProgramMemo::insertText(const QString& text) {
    finishPaste();
    replaceRange(m_anchor, m_caret, text, false);
}

// `to` is a place in the text with any paste in it: the callers finish it first.
void ProgramMemo::deleteTo(TextPos to) {
    if (hasSelection()) {
        replaceRange(m_anchor, m_caret, {}, false);
    } else if (to != m_caret) {
        replaceRange(m_caret, to, {}, false);
    }
}

// --- the run's lines among the operator's edits -------------------------------------------

void ProgramMemo::operatorActs() {
    m_operatorActed = true;
    m_caretFollowsEnd = m_anchorFollowsEnd = false;
}

// The first run line since the operator acted.
void ProgramMemo::beforeRunLines() {
    m_operatorActed = false;
    const TextPos openLine{lineCount() - 1, 0};
    const bool open = m_store.line(openLine.line).empty();
    // Left there, the caret would stand before the run's line and the next key would join it.
    m_caretFollowsEnd = open && m_caret == openLine;
    m_anchorFollowsEnd = open && m_anchor == openLine;
    keepEditsBeforeRunLines();
}

void ProgramMemo::followTheEnd() {
    if (!m_caretFollowsEnd && !m_anchorFollowsEnd) return;
    if (m_caretFollowsEnd) m_caret = endOfText();
    if (m_anchorFollowsEnd) m_anchor = endOfText();
    emit selectionChanged();
}

// The run's lines go after the text: into its last line when that is empty, else after it. An
// edit whose lines reach the end of the text it made (or, not yet done, of the text it starts
// from) counts that end line as its own; an empty one is the line the run fills, so it leaves
// the edit: undoing or redoing then puts back or takes away the operator's lines before the
// run's, which stay whole. Each side goes as the run's lines would have gone after it. Done at
// the first run line after the operator acted; an edit so kept ends before a run's line for
// good, and an edit left doing nothing (a line break the run's line now needs) is dropped.
void ProgramMemo::keepEditsBeforeRunLines() {
    auto keepSide = [this](std::vector<LineStore::Entry>& lines) {
        if (!lines.empty() && m_store.bytesOf(lines.back()).empty()) lines.pop_back();
    };
    auto keep = [&](Edit& edit) {
        keepSide(edit.before);
        keepSide(edit.after);
    };
    // Lines of the text each edit made, from the current text back through the done edits.
    std::size_t lines = lineCount();
    for (std::size_t i = m_done; i-- > 0;) {
        Edit& edit = *m_history[i];
        const std::size_t before = lines - edit.after.size() + edit.before.size();
        if (edit.first + edit.after.size() == lines) keep(edit);
        lines = before;
    }
    // And forwards through the undone ones, from the text each starts from.
    lines = lineCount();
    for (std::size_t i = m_done; i < m_history.size(); ++i) {
        Edit& edit = *m_history[i];
        const std::size_t after = lines - edit.before.size() + edit.after.size();
        if (edit.first + edit.before.size() == lines) keep(edit);
        lines = after;
    }
    auto doesNothing = [this](const std::unique_ptr<Edit>& edit) {
        return std::equal(edit->before.begin(), edit->before.end(), edit->after.begin(),
                          edit->after.end(), [this](LineStore::Entry a, LineStore::Entry b) {
                              return m_store.bytesOf(a) == m_store.bytesOf(b);
                          });
    };
    const auto done = m_history.begin() + static_cast<std::ptrdiff_t>(m_done);
    m_done -= static_cast<std::size_t>(std::count_if(m_history.begin(), done, doesNothing));
    const auto dropped = std::remove_if(m_history.begin(), m_history.end(), doesNothing);
    if (dropped != m_history.end()) m_typing = false;  // the step typing went on may be gone
    m_history.erase(dropped, m_history.end());
}

void ProgramMemo::undo() {
    finishPaste();
    if (m_done == 0) return;
    applyEdit(*m_history[--m_done], false);
}

void ProgramMemo::redo() {
    finishPaste();
    if (m_done == m_history.size()) return;
    applyEdit(*m_history[m_done++], true);
}

void ProgramMemo::copy() {
    finishPaste();
    if (!hasSelection()) return;
    QGuiApplication::clipboard()->setText(
        joinedText(std::min(m_caret, m_anchor), std::max(m_caret, m_anchor), u"\r\n"));
}

void ProgramMemo::cut() {
    if (!hasSelection()) return;
    copy();
    deleteTo(m_caret);
}

void ProgramMemo::paste() {
    finishPaste();
    const QString text = QGuiApplication::clipboard()->text();
    if (text.size() <= kPasteAtOnceUnits) {
        if (!text.isEmpty()) insertText(text);
        return;
    }
    m_paste = std::make_unique<TextLines>(text);
    m_pasteParts.start(0, this);
}

// The rest of a paste at once, and into the text at the selection.
void ProgramMemo::finishPaste() {
    if (!m_paste) return;
    m_pasteParts.stop();
    const std::unique_ptr<TextLines> text = std::move(m_paste);
    while (!text->step(m_store, std::numeric_limits<qsizetype>::max())) {
    }
    replaceWith(m_anchor, m_caret, *text, false);
}

void ProgramMemo::pastePart() {
    if (m_paste->step(m_store, kPasteUnitsAPart)) finishPaste();
}

void ProgramMemo::putSelectionToPrimary() {
    QClipboard& clipboard = *QGuiApplication::clipboard();
    if (hasSelection() && clipboard.supportsSelection())
        clipboard.setText(selectedText(), QClipboard::Selection);
}

bool ProgramMemo::editKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        deleteTo(previousWord(m_caret));
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        deleteTo(nextWord(m_caret));
    } else if (event->key() == Qt::Key_Backspace) {
        // Back one code point, not one cluster, as an ordinary field deletes backwards.
        TextPos to = previousChar(m_caret);
        if (m_caret.column > 0) {
            const QString text = lineText(m_caret.line);
            to.column = m_caret.column - (m_caret.column >= 2 &&
                                                  text[m_caret.column - 1].isLowSurrogate() &&
                                                  text[m_caret.column - 2].isHighSurrogate()
                                              ? 2
                                              : 1);
        }
        deleteTo(to);
    } else if (event->matches(QKeySequence::Delete)) {
        deleteTo(nextChar(m_caret));
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        replaceRange(m_anchor, m_caret, QStringLiteral("\n"), false);
    } else {
        const QString text = event->text();
        const bool printable = !text.isEmpty() && !text.front().isNonCharacter() &&
                               (text.front().isPrint() || text.front() == u'\t') &&
                               !(event->modifiers() & Qt::ControlModifier);
        if (!printable || text == u"\t") return false;
        replaceRange(m_anchor, m_caret, text, true);
    }
    return true;
}

void ProgramMemo::keyPressEvent(QKeyEvent* event) {
    if (!LeavesTheTextAlone(*event)) finishPaste();  // keys act on the text with the paste in it
    if (moveKey(event) || editKey(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace sparkburn
