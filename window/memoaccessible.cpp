/*
 * Presents the program pane to assistive technology as an editable multi-line text. Once install()
 * has registered the factory, Qt obtains a MemoAccessible through it for a ProgramMemo. The object
 * keeps no text or selection of its own: queries and edits go to the memo, with posAt and offsetOf
 * converting between the flat character offsets of Qt's interfaces and the memo's positions.
 */
#include "memoaccessible.h"

#include <algorithm>

#include "programmemo.h"

namespace sparkburn {
namespace {

QAccessibleInterface* MemoFactory(const QString& className, QObject* object) {
    // The class name comes from Qt's meta-object, so it includes the namespace; a null result lets
    // Qt try its other factories.
    if (className == QLatin1String("sparkburn::ProgramMemo") && object && object->isWidgetType())
        return new MemoAccessible(static_cast<ProgramMemo*>(object));
    return nullptr;
}

}  // namespace

MemoAccessible::MemoAccessible(ProgramMemo* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText) {}

void MemoAccessible::install() {
    // The static's initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(MemoFactory);
        return true;
    }();
    (void)installed;
}

ProgramMemo& MemoAccessible::memo() const { return *static_cast<ProgramMemo*>(widget()); }

void* MemoAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The pointer leaves as void*, so it must first be cast to the exact base that the caller will
    // cast it back to.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MemoAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString MemoAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) return memo().toPlainText();
    return QAccessibleWidget::text(kind);
}

void MemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !memo().hasSelection()) return;
    const qsizetype anchor = memo().offsetOf(memo().anchor());
    // The caret may lie before the anchor: anchor 9 and caret 4 are reported as 4 to 9.
    const qsizetype caret = memo().offsetOf(memo().caret());
    *startOffset = static_cast<int>(std::min(anchor, caret));
    *endOffset = static_cast<int>(std::max(anchor, caret));
}

int MemoAccessible::selectionCount() const { return memo().hasSelection() ? 1 : 0; }

// At most one selection exists, so adding one replaces the current one.
void MemoAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void MemoAccessible::removeSelection(int selectionIndex) {
    // Collapses the selection onto the caret, which stays where it is.
    if (selectionIndex == 0) memo().setSelection(memo().caret(), memo().caret());
}

void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    memo().setSelection(memo().posAt(startOffset), memo().posAt(endOffset));
}

int MemoAccessible::cursorPosition() const {
    return static_cast<int>(memo().offsetOf(memo().caret()));
}

void MemoAccessible::setCursorPosition(int position) {
    const TextPos at = memo().posAt(position);
    memo().setSelection(at, at);
}

QString MemoAccessible::text(int startOffset, int endOffset) const {
    return memo().textBetween(startOffset, endOffset);
}

int MemoAccessible::characterCount() const { return static_cast<int>(memo().characterCount()); }

QRect MemoAccessible::characterRect(int offset) const {
    const QRect inViewport = memo().characterRect(offset);
    // A null rectangle is returned unmapped, since mapping would give it a screen position.
    if (inViewport.isNull()) return {};
    return QRect(memo().viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint inViewport = memo().viewport()->mapFromGlobal(point);
    return static_cast<int>(memo().offsetOf(memo().posAtPoint(inViewport)));
}

// Works by moving the caret to the start, which drops a selection; the end index is ignored.
void MemoAccessible::scrollToSubstring(int startIndex, int) {
    const TextPos at = memo().posAt(startIndex);
    memo().setSelection(at, at);
}

QString MemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

void MemoAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, {});
}

void MemoAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

// Selects the range, then inserts over it. Equal offsets make this a plain insertion and empty
// text a deletion, which is how insertText and deleteText use it.
void MemoAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    memo().setSelection(memo().posAt(startOffset), memo().posAt(endOffset));
    memo().insertText(text);
}

}  // namespace sparkburn
