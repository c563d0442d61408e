/*
 * Shows and edits a long text kept as UTF-8 lines in a line store, laying out just the lines it
 * needs to show or measure. Positions are a line and a UTF-16 column; flat offsets come from
 * m_offsets, a table filled on demand. The scroll bar counts lines, not wrapped rows, and
 * m_firstLine mirrors its value. After lines are appended, linesArrived() has to run, as it drops
 * the stale offsets and layout and renews the scroll range. A paste can go on in parts from a
 * timer, so presses, double clicks, the context menu and input methods call finishPaste() before
 * they use a position.
 */
#include "programmemo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>

#include "memoaccessible.h"
#include "storedtext.h"

namespace sparkburn {

namespace {

constexpr int kMargin = 4;                 // around the text, pixels, as a text field has it
constexpr std::size_t kLayoutsKept = 512;  // laid-out lines kept: a few screens
constexpr int kAutoScrollMs = 50;          // a line this often while a drag is held outside

}  // namespace

ProgramMemo::ProgramMemo(QWidget* parent) : QAbstractScrollArea(parent) {
    MemoAccessible::install();
    // Fixed policies keep the viewport's width independent of the text's length. A bar that came
    // and went would change the width, rewrap the lines and so change whether it is needed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    updateScrollRange();
}

ProgramMemo::~ProgramMemo() = default;

// --- text -----------------------------------------------------------------------------------

QString ProgramMemo::lineText(std::size_t line) const {
    const std::string_view bytes = m_store.line(line);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString ProgramMemo::toPlainText() const { return joinedText({}, endOfText(), u"\n"); }

void ProgramMemo::setPlainText(const QString& text) {
    clear();
    std::vector<LineStore::Entry> lines;
    StoreText(m_store, {}, text, {}, lines);
    // Swaps the line that clear() leaves for the new ones. This goes past the undo history, which
    // clear() has emptied. Listeners hear textChanged twice, first with the text empty.
    m_store.replace(0, 1, lines);
    linesArrived();
}

void ProgramMemo::clear() {
    m_paste.reset();  // its lines were stored for a text that is gone
    m_pasteParts.stop();
    m_store.clear();
    m_history.clear();
    m_done = 0;
    m_typing = false;
    m_operatorActed = m_caretFollowsEnd = m_anchorFollowsEnd = false;
    m_caret = m_anchor = {};
    m_firstLine = 0;
    m_offsets.clear();
    // Comes after m_store.clear(), because it records the store's line count, and before
    // updateScrollRange(), which would otherwise count rows from layouts of the old text. The
    // signals go last, so that listeners find the new state complete.
    dropLayouts();
    updateScrollRange();
    viewport()->update();
    emit textChanged();
    emit selectionChanged();
}

void ProgramMemo::linesArrived() {
    QScrollBar& bar = *verticalScrollBar();
    // Read before the range grows. With value and maximum both 90, ten more one-row lines make the
    // maximum 100, and a later test would take the view for scrolled back. A text that fits the
    // view has 0 for both and counts as at the end.
    const bool atEnd = bar.value() >= bar.maximum();
    m_offsets.clear();
    // Lines only came at the end: the one that was last may have changed, no other.
    if (m_laidOutLines > 0) m_layouts.erase(m_laidOutLines - 1);
    m_laidOutLines = lineCount();
    followTheEnd();
    updateScrollRange();
    if (atEnd) bar.setValue(bar.maximum());  // follow the end only while the view is there
    viewport()->update();
    if (QAccessible::isActive()) {
        // One notification for all the lines of a pause, never one per line.
        QAccessibleEvent event(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&event);
    }
    emit textChanged();
}

qsizetype ProgramMemo::characterCount() const {
    // Called for its side effect: it fills m_offsets, whose last entry is where the last line
    // starts. No line break is counted after that line.
    offsetOf(TextPos{lineCount() - 1, 0});
    return m_offsets.back() + lineText(lineCount() - 1).size();
}

qsizetype ProgramMemo::offsetOf(TextPos pos) const {
    // The table's size is its only sign of being current. A change of text that leaves the number
    // of lines as it was must therefore clear m_offsets, or the old starts stay in use.
    if (m_offsets.size() != lineCount()) {
        // UTF-16 units of every line: one per UTF-8 sequence, two for the four-byte ones.
        m_offsets.resize(lineCount());
        qsizetype offset = 0;
        for (std::size_t line = 0; line < lineCount(); ++line) {
            m_offsets[line] = offset;
            for (const char byte : m_store.line(line)) {
                const auto b = static_cast<unsigned char>(byte);
                // Continuation bytes add nothing, and a lead byte from F0 up adds two in all, for
                // its surrogate pair. With "ab" as the first line and a two-byte letter plus a
                // four-byte emoji as the second, the lines start at 0 and 3, and a third at 3 + 3
                // + 1 = 7.
                offset += (b & 0xC0) != 0x80;
                offset += b >= 0xF0;
            }
            ++offset;  // the line break
        }
    }
    return m_offsets[pos.line] + pos.column;
}

TextPos ProgramMemo::posAt(qsizetype offset) const {
    offsetOf({});
    const auto after = std::upper_bound(m_offsets.begin(), m_offsets.end(), offset);
    const auto line = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, std::distance(m_offsets.begin(), after) - 1));
    const int length = static_cast<int>(lineText(line).size());
    return {line, static_cast<int>(std::clamp<qsizetype>(offset - m_offsets[line], 0, length))};
}

QString ProgramMemo::textBetween(qsizetype start, qsizetype end) const {
    // An end before the start gives an empty text, since joinedText() needs its positions in
    // order.
    return joinedText(posAt(start), posAt(std::max(start, end)), u"\n");
}

QString ProgramMemo::joinedText(TextPos from, TextPos to, QStringView lineEnd) const {
    if (from.line == to.line) return lineText(from.line).mid(from.column, to.column - from.column);
    // A UTF-8 sequence never gives more UTF-16 units than it has bytes: one allocation, sized
    // by the bytes, and the lines of the program (ASCII) widened byte by byte into it.
    std::size_t bytes = 0;
    for (std::size_t line = from.line; line <= to.line; ++line) bytes += m_store.line(line).size();
    QString text(static_cast<qsizetype>(bytes + (to.line - from.line) * lineEnd.size()),
                 Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    auto put = [&out](QStringView piece) {
        out = std::copy(piece.utf16(), piece.utf16() + piece.size(), out);
    };
    // The view points into the temporary string from lineText(), which lives just until this
    // statement ends. Kept in a variable of its own, the view would dangle.
    put(QStringView(lineText(from.line)).mid(from.column));
    put(lineEnd);
    for (std::size_t line = from.line + 1; line < to.line; ++line) {
        const std::string_view utf8 = m_store.line(line);
        unsigned char high = 0;
        char16_t* const start = out;
        for (const char byte : utf8) {
            high |= static_cast<unsigned char>(byte);
            *out++ = static_cast<unsigned char>(byte);
        }
        // One byte with its top bit set shows that the line was not ASCII. The units just widened
        // are then overwritten by the decoded text, which fits because it is no longer than the
        // bytes: C3 A9 was widened to two units and becomes one. The truncate() at the end removes
        // the room left over.
        if (high & 0x80) {
            out = start;
            put(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        }
        put(lineEnd);
    }
    put(QStringView(lineText(to.line)).left(to.column));
    text.truncate(out - reinterpret_cast<char16_t*>(text.data()));
    return text;
}

QString ProgramMemo::selectedText() const {
    return joinedText(std::min(m_caret, m_anchor), std::max(m_caret, m_anchor), u"\n");
}

// --- layout ---------------------------------------------------------------------------------

int ProgramMemo::textWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

int ProgramMemo::rowHeight() const { return fontMetrics().lineSpacing(); }

// Whole rows only: a viewport 100 pixels high with rows of 16 gives (100 - 8) / 16 = 5. At least
// 1, so that a tiny view still has a page step and can scroll.
int ProgramMemo::visibleRows() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / rowHeight());
}

// The cache owns the layout. The pointer stays good while other lines are laid out, as each layout
// has its own allocation, but not past dropLayouts() or the erasing of its line. Width and font
// are fixed when it is built, so a change of either must drop it.
const QTextLayout* ProgramMemo::layoutOf(std::size_t line) const {
    std::unique_ptr<QTextLayout>& cached = m_layouts[line];
    if (cached) return cached.get();
    cached = std::make_unique<QTextLayout>(lineText(line), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    cached->setTextOption(option);
    cached->setCacheEnabled(true);
    cached->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine textLine = cached->createLine();
        if (!textLine.isValid()) break;
        textLine.setLineWidth(textWidth());
        // Rows stand at multiples of rowHeight(), not of their own heights, because painting, hit
        // testing and scrolling all take a line's height as its rows times rowHeight().
        textLine.setPosition(QPointF(0, row * rowHeight()));
    }
    cached->endLayout();
    return cached.get();
}

void ProgramMemo::dropLayouts() const {
    m_layouts.clear();
    // Noted so that the next linesArrived() knows which line was last at this point and may have
    // been laid out before it changed.
    m_laidOutLines = lineCount();
}

bool ProgramMemo::fitsOneRow(std::string_view bytes) const {
    // ASCII only, by the advances of its characters, with a blank's width to spare.
    if (m_advances.empty()) {
        const QFontMetricsF metrics(font());
        m_advances.resize(128);
        for (int c = 0; c < 128; ++c) m_advances[c] = metrics.horizontalAdvance(QChar(c));
        m_advances[0] = metrics.horizontalAdvance(u' ');  // the room to spare
    }
    qreal width = m_advances[0];
    for (const char byte : bytes) {
        // False means "not known to fit", and rowsOf() then asks a real layout. As bytes below 32
        // are turned away here, entry 0 of the table is free to hold the spare blank. With
        // advances of 7 and a width of 200, 27 characters fit (7 + 189 = 196) and 28 go to a
        // layout.
        if (static_cast<unsigned char>(byte) >= 128 || byte < 32) return false;
        width += m_advances[static_cast<unsigned char>(byte)];
    }
    return width <= textWidth();
}

int ProgramMemo::rowsOf(std::size_t line) const {
    // A line known to fit needs no layout: the program's lines are short.
    const auto cached = m_layouts.find(line);
    if (cached == m_layouts.end() && fitsOneRow(m_store.line(line))) return 1;
    return std::max(1, layoutOf(line)->lineCount());
}

std::size_t ProgramMemo::maxFirstLine() const {
    // The last lines that fill the view: only they are laid out, however long the text.
    int rows = visibleRows();
    std::size_t first = lineCount();
    while (first > 0) {
        rows -= rowsOf(first - 1);
        if (rows < 0) break;
        --first;
    }
    // When the last line alone is taller than the view, the loop leaves first at lineCount(),
    // which is no line; the last line is used instead.
    return std::min(first, lineCount() - 1);
}

void ProgramMemo::updateScrollRange() {
    QScrollBar& bar = *verticalScrollBar();
    // With its signals blocked the bar does not reach scrollContentsBy(), although setRange() may
    // clamp its value. That is why m_firstLine is read back by hand below.
    const QSignalBlocker quiet(bar);
    bar.setRange(0, static_cast<int>(maxFirstLine()));
    bar.setPageStep(visibleRows());
    m_firstLine = static_cast<std::size_t>(bar.value());
}

void ProgramMemo::scrollContentsBy(int, int) {
    m_firstLine = static_cast<std::size_t>(verticalScrollBar()->value());
    viewport()->update();
}

// The bar clamps to the range it was last given, so after a change of text updateScrollRange() has
// to run first. Reading the value back keeps m_firstLine at what the bar accepted.
void ProgramMemo::scrollToLine(std::size_t line) {
    verticalScrollBar()->setValue(static_cast<int>(std::min(line, maxFirstLine())));
    m_firstLine = static_cast<std::size_t>(verticalScrollBar()->value());
}

void ProgramMemo::ensureCaretVisible() {
    if (m_caret.line < m_firstLine) {
        scrollToLine(m_caret.line);
        return;
    }
    // Rows from the first line to the end of the caret's row.
    int rows = 0;
    // Stops once the view is full, so a caret far below costs about a screen of lines, not all
    // those in between.
    for (std::size_t line = m_firstLine; line < m_caret.line && rows <= visibleRows(); ++line)
        rows += rowsOf(line);
    const auto layout = layoutOf(m_caret.line);
    rows += layout->lineForTextPosition(m_caret.column).lineNumber() + 1;
    if (rows <= visibleRows()) return;
    // Scroll so that the caret's line ends the view.
    std::size_t first = m_caret.line;
    int left = visibleRows() - layout->lineCount();
    while (first > 0 && left - rowsOf(first - 1) >= 0) left -= rowsOf(--first);
    scrollToLine(first);
}

void ProgramMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    dropLayouts();
    updateScrollRange();
}

void ProgramMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font also changes the widths fitsOneRow() adds up, which a resize does not. Both
        // caches must be empty before updateScrollRange() counts rows again.
        m_advances.clear();
        dropLayouts();
        updateScrollRange();
    }
}

void ProgramMemo::paintEvent(QPaintEvent*) {
    // Between changes the layouts stay for the next paint, as long as they are few.
    if (m_layouts.size() > kLayoutsKept) dropLayouts();
    QPainter painter(viewport());
    const QPalette& colours = palette();
    const TextPos from = std::min(m_caret, m_anchor);
    const TextPos to = std::max(m_caret, m_anchor);
    QTextCharFormat selected;
    selected.setBackground(colours.brush(QPalette::Highlight));
    selected.setForeground(colours.brush(QPalette::HighlightedText));
    painter.setPen(colours.color(QPalette::Text));
    int y = kMargin;
    for (std::size_t line = m_firstLine; line < lineCount() && y < viewport()->height(); ++line) {
        const auto layout = layoutOf(line);
        QList<QTextLayout::FormatRange> ranges;
        const int length = static_cast<int>(layout->text().size());
        if (from != to && from.line <= line && line <= to.line) {
            const int start = line == from.line ? from.column : 0;
            const int end = line == to.line ? to.column : length;
            ranges.append({start, end - start, selected});
            if (line < to.line && layout->lineCount() > 0) {
                // The selected line break: a blank's width past the end of the last row.
                const QTextLine last = layout->lineAt(layout->lineCount() - 1);
                painter.fillRect(QRectF(kMargin + last.naturalTextWidth(), y + last.y(),
                                        fontMetrics().horizontalAdvance(u' '), rowHeight()),
                                 colours.brush(QPalette::Highlight));
            }
        }
        const QPointF origin(kMargin, y);
        layout->draw(&painter, origin, ranges);
        if (line == m_caret.line && hasFocus() && m_caretShown) {
            // Text still being composed is not in the store, so no layout holds it. It is painted
            // over the line from the caret on, at that row's baseline, and takes the place of the
            // caret.
            if (!m_preedit.isEmpty()) {
                const QTextLine row = layout->lineForTextPosition(m_caret.column);
                const qreal x = kMargin + row.cursorToX(m_caret.column);
                QFont underlined = font();
                underlined.setUnderline(true);
                painter.setFont(underlined);
                painter.drawText(QPointF(x, y + row.y() + row.ascent()), m_preedit);
                painter.setFont(font());
            } else {
                layout->drawCursor(&painter, origin, m_caret.column, 1);
            }
        }
        y += std::max(1, layout->lineCount()) * rowHeight();
    }
}

TextPos ProgramMemo::posAtPoint(const QPoint& point) const {
    if (point.y() < kMargin && m_firstLine > 0) {
        // Above the view (a drag going up): the line before the first shown.
        const auto layout = layoutOf(m_firstLine - 1);
        const QTextLine row = layout->lineAt(layout->lineCount() - 1);
        return {m_firstLine - 1, row.xToCursor(point.x() - kMargin)};
    }
    int y = kMargin;
    for (std::size_t line = m_firstLine; line < lineCount(); ++line) {
        const auto layout = layoutOf(line);
        const int height = std::max(1, layout->lineCount()) * rowHeight();
        if (point.y() < y + height || line + 1 == lineCount()) {
            // Clamped because the last line also takes the points below it, and the first shown
            // line those above it when the text is not scrolled. With rows of 16 and y at 4, a
            // point at 40 is in row (40 - 4) / 16 = 2, the third.
            const int row = std::clamp((point.y() - y) / rowHeight(), 0, layout->lineCount() - 1);
            return {line, layout->lineAt(row).xToCursor(point.x() - kMargin)};
        }
        y += height;
        if (y > viewport()->height() + rowHeight()) {
            // Below the view (a drag going down): the line after the last shown.
            const auto next = layoutOf(line + 1);
            // This line exists, because the last one has already returned above. Stopping here
            // keeps a drag far below the window from laying out the rest of the text.
            return {line + 1, next->lineAt(0).xToCursor(point.x() - kMargin)};
        }
    }
    return endOfText();
}

// From the caret itself: the offsets over the whole text are counted only when asked for.
QRect ProgramMemo::caretRect() const { return characterRect(m_caret); }

QRect ProgramMemo::characterRect(qsizetype offset) const { return characterRect(posAt(offset)); }

// Gives an empty rectangle for a position above the view, or once the lines before it have passed
// the bottom edge; rows are counted no further than that.
QRect ProgramMemo::characterRect(TextPos at) const {
    if (at.line < m_firstLine) return {};
    int y = kMargin;
    for (std::size_t line = m_firstLine; line < at.line; ++line) {
        y += rowsOf(line) * rowHeight();
        if (y > viewport()->height()) return {};
    }
    const auto layout = layoutOf(at.line);
    const QTextLine row = layout->lineForTextPosition(at.column);
    const int x = kMargin + static_cast<int>(row.cursorToX(at.column));
    const int width = fontMetrics().horizontalAdvance(layout->text().mid(at.column, 1));
    // At the end of a line there is no character to measure, so the width is 1, that of a caret.
    return {x, y + static_cast<int>(row.y()), std::max(1, width), rowHeight()};
}

// --- mouse, focus, input methods -----------------------------------------------------------

void ProgramMemo::mousePressEvent(QMouseEvent* event) {
    // Comes before the hit test, so that the position is found in the text as this call leaves it.
    finishPaste();
    const TextPos at = posAtPoint(event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_tripleClick.isActive() &&
        (event->position().toPoint() - m_doubleClickAt).manhattanLength() <
            QApplication::startDragDistance()) {
        // A third click: the whole line with its break, as any text field selects it.
        m_tripleClick.stop();
        // Ending at column 0 of the next line takes the break into the selection. The last line
        // has no break, so there the selection ends with the text.
        const TextPos next = at.line + 1 < lineCount() ? TextPos{at.line + 1, 0} : endOfText();
        setSelection({at.line, 0}, next);
        putSelectionToPrimary();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_desiredX = -1;
        moveCaret(at, event->modifiers() & Qt::ShiftModifier);
    } else if (event->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // Only a platform with a primary selection, such as X11, gets here. The text goes in where
        // the click landed, not at the old caret.
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        moveCaret(at, false);
        if (!text.isEmpty()) insertText(text);
    }
}

void ProgramMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) return;
    // Kept for timerEvent(), which repeats the move from this point while the mouse is held still
    // outside the view and sends no events.
    m_dragAt = event->position().toPoint();
    moveCaret(posAtPoint(m_dragAt), true);
    // Held above or below the view, the selection goes on growing a line at a time.
    if (viewport()->rect().contains(m_dragAt))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(kAutoScrollMs, this);
}

void ProgramMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_dragging = false;
    m_autoScroll.stop();
    putSelectionToPrimary();
}

void ProgramMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    finishPaste();
    if (event->button() != Qt::LeftButton) return;
    selectWordAt(posAtPoint(event->position().toPoint()));
    putSelectionToPrimary();
    m_doubleClickAt = event->position().toPoint();
    // Qt reports a third click as an ordinary press. The running timer and the point kept above
    // let mousePressEvent() recognise it.
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
}

QMenu* ProgramMemo::createContextMenu() {
    auto* menu = new QMenu(this);
    // contextMenuEvent() shows the menu with popup(), which returns at once, so the menu has to
    // delete itself on closing. Its items are enabled or not by the state at the moment it is
    // built.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
        return action;
    };
    // m_done divides the history: with 5 entries and m_done at 3, three lie behind it for Undo and
    // two ahead for Redo.
    add(tr("&Undo"), QKeySequence::Undo, m_done > 0, &ProgramMemo::undo);
    add(tr("&Redo"), QKeySequence::Redo, m_done < m_history.size(), &ProgramMemo::redo);
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, hasSelection(), &ProgramMemo::cut);
    add(tr("&Copy"), QKeySequence::Copy, hasSelection(), &ProgramMemo::copy);
    add(tr("&Paste"), QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(),
        &ProgramMemo::paste);
    add(tr("Delete"), QKeySequence::Delete, hasSelection(), [this] {
        finishPaste();
        deleteTo(m_caret);
    });
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, true, &ProgramMemo::selectAll);
    return menu;
}

void ProgramMemo::contextMenuEvent(QContextMenuEvent* event) {
    finishPaste();
    createContextMenu()->popup(event->globalPos());
}

void ProgramMemo::restartBlink() {
    m_caretShown = true;
    // The flash time covers one showing and one hiding, so the timer runs at half of it: 1000 ms
    // gives a change every 500. At zero or below the caret stays on without blinking.
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (hasFocus() && interval > 0)
        m_blink.start(interval, this);
    else
        m_blink.stop();
}

void ProgramMemo::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_autoScroll.timerId()) {
        if (m_dragging) moveCaret(posAtPoint(m_dragAt), true);
        return;
    }
    if (event->timerId() == m_pasteParts.timerId()) {
        pastePart();
        return;
    }
    if (event->timerId() == m_tripleClick.timerId()) {
        // A basic timer repeats, so it is stopped at its first tick. From then on a press starts a
        // new click instead of selecting the line.
        m_tripleClick.stop();
        return;
    }
    if (event->timerId() != m_blink.timerId()) return QAbstractScrollArea::timerEvent(event);
    m_caretShown = !m_caretShown;
    viewport()->update(caretRect().adjusted(-2, -2, 2, 2));
}

void ProgramMemo::focusInEvent(QFocusEvent* event) {
    restartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void ProgramMemo::focusOutEvent(QFocusEvent* event) {
    m_blink.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void ProgramMemo::inputMethodEvent(QInputMethodEvent* event) {
    finishPaste();
    m_preedit = event->preeditString();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            // The start is relative to the caret and may be negative: with the caret at 10, a
            // start of -3 and a length of 3 select 7 to 10. Flat offsets let the range cross a
            // line break.
            const qsizetype at = offsetOf(m_caret) + event->replacementStart();
            setSelection(posAt(at), posAt(at + event->replacementLength()));
        }
        // Replaces the range just selected or, without one, the user's selection; with neither, it
        // inserts at the caret. An empty commit string with a replacement length deletes.
        replaceRange(m_anchor, m_caret, event->commitString(), true);
    }
    viewport()->update();
    event->accept();
}

QVariant ProgramMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            return caretRect();
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return m_caret.column;
        case Qt::ImAnchorPosition:
            // Columns here refer to the caret's line, the only one given as surrounding text. An
            // anchor on another line has no column in it, so the caret's is reported, as if
            // nothing were selected.
            return m_anchor.line == m_caret.line ? m_anchor.column : m_caret.column;
        case Qt::ImSurroundingText:
            return lineText(m_caret.line);
        case Qt::ImCurrentSelection:
            return selectedText();
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace sparkburn
