#pragma once
// The output pane Memo1: an ordinary editable multi-line field over a LineStore, built for a
// program of millions of lines. Only the lines in view are laid out (wrapped at the pane's
// width in the window's font), the vertical scroll bar counts lines, and a run's lines go
// straight into the store; linesArrived() shows them at the run's pauses. The copied text ends
// every line with CR LF, as the program's text does.
//
// The operator may edit while a run pauses. A run's line always starts a line of its own after
// the text, and the operator's text stays where it was typed; the undo history holds only the
// operator's edits, and undoing or redoing one never removes, splits or joins a run's line.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "linestore.h"

class QTextLayout;
namespace sparkburn {
class TextLines;
}
class QMenu;

namespace sparkburn {

// A place in the text: line, and UTF-16 column within it.
struct TextPos {
    std::size_t line = 0;
    int column = 0;
    friend auto operator<=>(const TextPos&, const TextPos&) = default;
};

class ProgramMemo final : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A paste of more UTF-16 units goes in parts of about kPasteUnitsAPart, each some 5 ms.
    static constexpr qsizetype kPasteAtOnceUnits = qsizetype{1} << 20;
    static constexpr qsizetype kPasteUnitsAPart = qsizetype{4} << 20;

    explicit ProgramMemo(QWidget* parent = nullptr);
    ~ProgramMemo() override;

    // The run's side. appendLine() is called once a line, millions of times a run: after the
    // operator's first action it only stores.
    void appendLine(std::string_view line) {
        if (m_operatorActed) beforeRunLines();
        m_store.appendLine(line);
    }
    const LineStore& store() const { return m_store; }
    void linesArrived();  // at a pause: scroll range, follow the end, repaint, tell the bus
    void clear();         // constant time: the blocks go, nothing is walked

    // The field's side.
    std::size_t lineCount() const { return m_store.lineCount(); }
    QString lineText(std::size_t line) const;
    QString toPlainText() const;  // lines joined by '\n'
    void setPlainText(const QString& text);
    TextPos caret() const { return m_caret; }
    TextPos anchor() const { return m_anchor; }
    bool hasSelection() const { return m_caret != m_anchor; }
    QString selectedText() const;  // lines joined by '\n'
    void setSelection(TextPos anchor, TextPos caret);
    void selectAll();
    void copy();
    void cut();
    // Text of up to kPasteAtOnceUnits goes in at once; a longer one in parts between the
    // window's events (isPasting() meanwhile), inserted whole at the selection when the last
    // part is stored, or at once when the operator acts on the pane before that.
    void paste();
    bool isPasting() const { return m_paste != nullptr; }
    void undo();
    void redo();
    bool isUndoAvailable() const { return m_done > 0; }
    // Replaces the selection by `text` ('\n' between lines) as an edit of the operator.
    void insertText(const QString& text);
    std::size_t firstVisibleLine() const { return m_firstLine; }

    // Offsets over the whole text, lines joined by one character, as assistive technology and
    // input methods count them.
    qsizetype characterCount() const;
    qsizetype offsetOf(TextPos pos) const;
    TextPos posAt(qsizetype offset) const;
    QString textBetween(qsizetype start, qsizetype end) const;
    QRect caretRect() const;
    QRect characterRect(qsizetype offset) const;
    TextPos posAtPoint(const QPoint& viewportPoint) const;

signals:
    void selectionChanged();
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // One edit of the operator: lines [first, first + after.size()) replaced lines `before`.
    // Entries, not text: the store never overwrites bytes. Undone, the caret goes to the end of
    // the text put back; done again, to the end of the new text, as in any text field.
    struct Edit {
        std::size_t first = 0;
        std::vector<LineStore::Entry> before;
        std::vector<LineStore::Entry> after;
        TextPos caretBefore, caretAfter;
    };

    int textWidth() const;
    int rowHeight() const;
    int visibleRows() const;
    // The line wrapped at the pane's width; kept until the text, the width or the font change.
    const QTextLayout* layoutOf(std::size_t line) const;
    void dropLayouts() const;
    int rowsOf(std::size_t line) const;
    bool fitsOneRow(std::string_view bytes) const;
    std::size_t maxFirstLine() const;
    void updateScrollRange();
    void scrollToLine(std::size_t line);
    void ensureCaretVisible();

    bool moveKey(QKeyEvent* event);
    bool editKey(QKeyEvent* event);
    void moveCaret(TextPos to, bool keepAnchor);
    TextPos nextChar(TextPos at) const;
    TextPos previousChar(TextPos at) const;
    TextPos nextWord(TextPos at) const;
    TextPos previousWord(TextPos at) const;
    TextPos rowMove(TextPos at, int rows) const;
    TextPos rowStart(TextPos at, bool end) const;
    TextPos endOfText() const;
    void selectWordAt(TextPos at);
    void deleteTo(TextPos to);

    // The operator moved the caret or edited: the next run line looks at the text's end again.
    void operatorActs();
    void beforeRunLines();
    void keepEditsBeforeRunLines();
    void followTheEnd();
    QRect characterRect(TextPos at) const;
    void replaceRange(TextPos from, TextPos to, const QString& text, bool mergeTyping);
    void replaceWith(TextPos from, TextPos to, TextLines& text, bool mergeTyping);
    void finishPaste();
    void pastePart();
    void applyEdit(Edit& edit, bool forward);
    void textEdited();
    void restartBlink();
    // The text from `from` to `to`, `lineEnd` between lines.
    QString joinedText(TextPos from, TextPos to, QStringView lineEnd) const;
    void putSelectionToPrimary();
    QMenu* createContextMenu();

    LineStore m_store;
    std::size_t m_firstLine = 0;  // the scroll bar's value
    TextPos m_caret;
    TextPos m_anchor;
    qreal m_desiredX = -1;  // x kept over up and down moves, pixels; -1: from the caret
    bool m_caretShown = true;
    bool m_dragging = false;
    QBasicTimer m_blink;
    QBasicTimer m_tripleClick;  // runs after a double click: a click now is a third
    QPoint m_doubleClickAt;
    QBasicTimer m_autoScroll;  // runs while a drag is held outside the view
    QPoint m_dragAt;           // where that drag is, viewport pixels
    QString m_preedit;         // the input method's text in composition, shown at the caret
    std::unique_ptr<TextLines> m_paste;  // a paste being stored in parts
    QBasicTimer m_pasteParts;            // runs while it is

    std::vector<std::unique_ptr<Edit>> m_history;  // the operator's edits
    std::size_t m_done = 0;                        // edits in effect: [0, m_done)
    bool m_typing = false;                         // the last edit may take the next typed text
    bool m_operatorActed = false;                  // since the last run line
    bool m_caretFollowsEnd = false;   // the caret was on the empty last line that the run fills
    bool m_anchorFollowsEnd = false;  // so was the anchor

    mutable std::unordered_map<std::size_t, std::unique_ptr<QTextLayout>> m_layouts;
    mutable std::size_t m_laidOutLines = 1;    // lines when the layouts were last dropped
    mutable std::vector<qreal> m_advances;     // of the ASCII characters; [0]: a blank's
    mutable std::vector<qsizetype> m_offsets;  // offset of each line's start; empty: stale
};

}  // namespace sparkburn
