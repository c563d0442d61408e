// The output pane over Memo1: lines collected and fed to the memo in chunks of whole lines.

#include <QPlainTextEdit>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "memopane.h"
#include "window_testkit.h"

namespace {

// While set, every allocation through operator new fails, as when the process has no memory
// left: code run then must not allocate.
bool g_allocationsFail = false;

}  // namespace

void* operator new(std::size_t size) {
    if (g_allocationsFail) throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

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

TEST(MemoPaneTest, AWriterThatFailsLeavesItsLinesUnlessMemoryRanOut) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        bool linesStay;
    };
    const Case cases[] = {
        {"a failure of its own", [] { throw std::runtime_error("Bitmap image is not valid"); },
         true},
        // Nothing may allocate on the way out: the failure must reach the caller.
        {"no memory left",
         [] {
             g_allocationsFail = true;
             throw std::bad_alloc();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPlainTextEdit memo;
        MemoPane pane(memo);
        // Over the room the pane may take after a failure: these lines are left out.
        const std::string line(200000, 'X');
        bool reachedCaller = false;
        try {
            WriteThenFlush(pane, [&] {
                for (int i = 0; i < (c.linesStay ? 3 : 64); ++i) pane.appendLine(line);
                c.fail();
            });
        } catch (...) {
            reachedCaller = true;
        }
        g_allocationsFail = false;
        EXPECT_TRUE(reachedCaller);
        EXPECT_FALSE(pane.hasPending());
        EXPECT_EQ(memo.document()->blockCount() - 1, c.linesStay ? 3 : 0);
    }
}

}  // namespace
}  // namespace sparkburn::test
