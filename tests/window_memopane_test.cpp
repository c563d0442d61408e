// The output pane over Memo1: lines collected and fed to the memo in chunks of whole lines.

#include <QPlainTextEdit>
#include <string>

#include "memopane.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

std::string Line(int i) {
    return ";Искр: " + std::to_string(i);  // two-byte UTF-8 letters across the chunk borders
}

QString MemoText(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i) text += QString::fromStdString(Line(i)) + u'\n';
    return text;
}

TEST(MemoPaneTest, SlicesFeedWholeLinesAndFlushFeedsTheRest) {
    struct Case {
        const char* name;
        int lines;
        int afterOneZeroSlice;  // one chunk at least, whole lines only
    };
    const Case cases[] = {
        {"fewer lines than a chunk", 10, 10},
        {"exactly a chunk", 2048, 2048},
        {"a chunk and a bit", 5000, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPlainTextEdit memo;
        MemoPane pane(memo);
        for (int i = 0; i < c.lines; ++i) pane.appendLine(Line(i));
        EXPECT_TRUE(memo.toPlainText().isEmpty()) << "nothing reaches the memo before a flush";

        pane.flushFor(MemoPane::Clock::duration::zero());
        EXPECT_EQ(memo.toPlainText(), MemoText(c.afterOneZeroSlice));
        EXPECT_EQ(pane.hasPending(), c.lines > c.afterOneZeroSlice);

        pane.flush();
        EXPECT_EQ(memo.toPlainText(), MemoText(c.lines));
        EXPECT_FALSE(pane.hasPending());
        EXPECT_EQ(memo.textCursor().position(), memo.document()->characterCount() - 1)
            << "the caret follows the newest line";
        EXPECT_FALSE(memo.document()->isUndoAvailable()) << "the program is not an edit";
    }
}

TEST(MemoPaneTest, ClearDropsWhatIsPendingAndWhatIsShown) {
    QPlainTextEdit memo;
    MemoPane pane(memo);
    for (int i = 0; i < 3000; ++i) pane.appendLine(Line(i));
    pane.flushFor(MemoPane::Clock::duration::zero());
    pane.clear();
    EXPECT_FALSE(pane.hasPending());
    pane.appendLine("G21");
    pane.flush();
    EXPECT_EQ(memo.toPlainText(), "G21\n");
}

}  // namespace
}  // namespace sparkburn::test
