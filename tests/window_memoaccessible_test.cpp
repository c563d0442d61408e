// Memo1 through QAccessible, as assistive technology sees it: text, caret, selection, lines,
// setting text. (The offscreen platform has no accessibility bridge, so the bus's change
// notifications cannot be watched here.)

#include <QAccessible>

#include "programmemo.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

// Reads and edits a small two-line program through the accessibility interfaces of the memo, then
// checks the result on the memo itself, and the other way round. The fixture reloads the same text
// before each test, so the character offsets in the tests can be counted from it. Offsets run
// through the whole text, line breaks included.
class MemoAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_memo.resize(185, 200);
        m_memo.show();
        m_memo.setPlainText(QStringLiteral("G21\n;Искр: 0\n"));
    }

    QAccessibleInterface& accessible() {
        // Qt owns the interface and caches it per object, so callers must not delete the
        // reference.
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(&m_memo);
        if (!found) throw std::runtime_error("no accessible interface");
        return *found;
    }

    ProgramMemo m_memo;
};

TEST_F(MemoAccessibleTest, ReadsTextCaretSelectionAndLines) {
    QAccessibleInterface& pane = accessible();
    EXPECT_EQ(pane.role(), QAccessible::EditableText);
    EXPECT_TRUE(pane.state().multiLine);
    EXPECT_TRUE(pane.state().editable);
    QAccessibleTextInterface& text = *pane.textInterface();
    EXPECT_EQ(text.characterCount(), 13);
    EXPECT_EQ(text.text(0, 13), QStringLiteral("G21\n;Искр: 0\n"));
    EXPECT_EQ(pane.text(QAccessible::Value), QStringLiteral("G21\n;Искр: 0\n"));

    m_memo.setSelection({1, 1}, {0, 2});
    // The anchor {1, 1} is offset 4 + 1 = 5 and the caret {0, 2} is offset 2. The caret keeps its
    // end, while the selection is reported in ascending order.
    EXPECT_EQ(text.cursorPosition(), 2);
    ASSERT_EQ(text.selectionCount(), 1);
    int start = -1, end = -1;
    text.selection(0, &start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 5);

    // The second line, as a screen reader asks for it.
    EXPECT_EQ(text.textAtOffset(7, QAccessible::LineBoundary, &start, &end),
              QStringLiteral(";Искр: 0\n"));
    EXPECT_EQ(start, 4);

    text.setSelection(0, 4, 9);
    EXPECT_EQ(m_memo.selectedText(), QStringLiteral(";Искр"));
    text.setCursorPosition(1);
    EXPECT_EQ(m_memo.caret(), (TextPos{0, 1}));
    EXPECT_FALSE(m_memo.hasSelection());
}

TEST_F(MemoAccessibleTest, SetsTextAsTheOperatorsEdit) {
    QAccessibleEditableTextInterface& edit = *accessible().editableTextInterface();
    edit.replaceText(0, 3, QStringLiteral("G20"));
    edit.insertText(4, QStringLiteral("M3\n"));
    // Offsets refer to the text as the earlier calls left it. Undo then takes back this deletion
    // alone.
    edit.deleteText(0, 1);
    EXPECT_EQ(m_memo.toPlainText(), QStringLiteral("20\nM3\n;Искр: 0\n"));
    m_memo.undo();
    EXPECT_EQ(m_memo.toPlainText(), QStringLiteral("G20\nM3\n;Искр: 0\n"));
}

}  // namespace
}  // namespace sparkburn::test
