// The output pane beneath the run: its lines straight into the line store, the store's own
// bookkeeping, and a writer that fails.

#include <QScrollBar>
#include <QTextLayout>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "linestore.h"
#include "memopane.h"
#include "programmemo.h"
#include "window_testkit.h"

namespace {

// While set, every allocation through operator new fails, as when the process has no memory
// left: code run then must not allocate.
bool g_allocationsFail = false;

}  // namespace

// Replacements for the global allocation functions must stand outside any namespace, and they
// serve the whole test program. The default array form forwards here, so it fails with the flag
// too. The exception object's own storage does not come from operator new, so the throw works even
// while the flag is set.
void* operator new(std::size_t size) {
    if (g_allocationsFail) throw std::bad_alloc();
    // malloc(0) may return null, but operator new must not, so a request for 0 bytes asks for 1.
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
// Blocks come from malloc above, so both forms of delete must hand them to free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace sparkburn::test {
namespace {

QStringList StoreLines(const LineStore& store) {
    QStringList lines;
    for (std::size_t i = 0; i < store.lineCount(); ++i) {
        const std::string_view line = store.line(i);
        // A string_view has no terminating zero, so the length is passed along. The QString is a
        // copy and stays valid when the store changes later.
        lines.append(QString::fromUtf8(line.data(), qsizetype(line.size())));
    }
    return lines;
}

TEST(LineStoreTest, AppendedLinesAreTheFieldsLines) {
    // Two of these together exceed one block whatever the rounding: for a block of 100 bytes each
    // has 51, and 102 do not fit.
    const std::string half(LineStore::kBlockBytes / 2 + 1, 'X');
    const std::string full(LineStore::kMaxLineBytes, 'Y');
    struct Case {
        const char* name;
        std::vector<std::string> typedFirst;  // lines of the operator, before the run's
        std::vector<std::string> appended;
        QStringList lines;
    };
    const Case cases[] = {
        {"none: one empty line", {}, {}, {""}},
        {"each line and the empty line after the last",
         {},
         {"G21", ";Искр: 0"},
         {"G21", ";Искр: 0", ""}},
        {"typed on the last line: the program line starts the next",
         {"a", "bc"},
         {"G21", "G90"},
         {"a", "bc", "G21", "G90", ""}},
        {"lines that do not fit the rest of a block start the next",
         {},
         {half, half, half},
         {QString::fromStdString(half), QString::fromStdString(half), QString::fromStdString(half),
          ""}},
        {"a line of a whole block",
         {},
         {"G1", full, "G2"},
         {"G1", QString::fromStdString(full), "G2", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore store;
        std::vector<LineStore::Entry> typed;
        for (const std::string& line : c.typedFirst) typed.push_back(store.store(line));
        // A new store holds one empty line, and the typed entries take its place. With "a", "bc"
        // the last line is then not empty, so the first appended line has to start a line of its
        // own instead of filling the last one.
        if (!typed.empty()) store.replace(0, 1, typed);
        for (const std::string& line : c.appended) store.appendLine(line);
        EXPECT_EQ(StoreLines(store), c.lines);
    }
}

TEST(LineStoreTest, ReplacedLinesKeepTheirNeighbours) {
    LineStore store;
    for (const char* line : {"a", "b", "c", "d"}) store.appendLine(line);
    // Storing text yields an entry but adds no line; only replace puts it among the lines. The
    // same two entries are used twice below.
    const LineStore::Entry xy[] = {store.store("x"), store.store("y")};
    store.replace(1, 2, xy);  // b, c -> x, y
    EXPECT_EQ(StoreLines(store), (QStringList{"a", "x", "y", "d", ""}));
    // An empty replacement removes lines: "x" goes and "y" moves up to index 1.
    store.replace(1, 1, {});
    EXPECT_EQ(StoreLines(store), (QStringList{"a", "y", "d", ""}));
    store.replace(0, 1, xy);
    EXPECT_EQ(StoreLines(store), (QStringList{"x", "y", "y", "d", ""}));
    // The bytes are those of the present lines x, y, y, d. The repeated entry counts once per
    // line, while line breaks and the lines replaced earlier count nothing.
    EXPECT_EQ(store.byteCount(), 4u);
    store.replace(0, store.lineCount(), {});
    EXPECT_EQ(StoreLines(store), QStringList{""}) << "one line always";
    store.clear();
    EXPECT_EQ(store.lineCount(), 1u);
    EXPECT_EQ(store.byteCount(), 0u);
}

TEST(MemoPaneTest, TheRunsLinesAreNotTheOperatorsEdit) {
    ProgramMemo memo;
    memo.setPlainText(QStringLiteral("typed"));
    MemoPane pane(memo);
    for (const char* line : {"G21", ";Искр: 0"}) pane.appendLine(line);
    pane.show();
    // "typed" has no line break after it, so the first line of the run begins a new line and does
    // not continue the typed one.
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("typed\nG21\n;Искр: 0\n"));
    EXPECT_FALSE(memo.isUndoAvailable());
}

TEST(MemoPaneTest, TheViewFollowsTheEndOnlyWhileItIsThere) {
    ProgramMemo memo;
    memo.resize(185, 200);
    memo.show();
    MemoPane pane(memo);
    auto arrive = [&](int lines) {
        for (int i = 0; i < lines; ++i) pane.appendLine("G1 Z9.999 F100");
        pane.show();
    };
    arrive(1000);
    QScrollBar& bar = *memo.verticalScrollBar();
    // The view has to be put at the end first, because following depends on where it stands when
    // the lines arrive.
    bar.setValue(bar.maximum());
    const int end = bar.maximum();
    arrive(100);
    // The bar counts lines, and each of these fits one row at this width, so 100 more lines raise
    // the maximum by exactly 100.
    EXPECT_EQ(bar.maximum(), end + 100);
    EXPECT_EQ(bar.value(), bar.maximum()) << "at the end: the view follows";
    bar.setValue(10);
    arrive(100);
    EXPECT_EQ(bar.value(), 10) << "scrolled up: the view stays";
}

// Rows of `line` wrapped at `width` in `font`, laid out in full.
int Rows(const QString& line, const QFont& font, int width) {
    QTextLayout layout(line, font);
    QTextOption option;
    // A row breaks between words where it can and inside a word where it must, so a long run of W
    // without spaces still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int rows = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        // The width decides how much text the row takes, so it must be set before the next
        // createLine, which goes on from where this row ends.
        row.setLineWidth(width);
        ++rows;
    }
    layout.endLayout();
    // An empty line still occupies one row of the view.
    return std::max(rows, 1);
}

TEST(MemoPaneTest, TheScrollRangeEndsWhereTheLastLineJustShows) {
    // Short lines, then long ones that wrap into rows at the end, at several widths: the last
    // value of the scroll bar is the first line from which all the rest fit the view.
    ProgramMemo memo;
    MemoPane pane(memo);
    QStringList lines;
    for (int i = 0; i < 500; ++i) lines.append(QStringLiteral("G1 Z9.999 F100"));
    for (int i = 0; i < 20; ++i)
        lines.append(QStringLiteral("G1 X10.00 Y20.00 F4800 G1 Z9.999 F100 ") +
                     QString(i * 3, u'W'));
    for (const QString& line : lines) pane.appendLine(line.toStdString());
    // Added only after the loop has fed the pane: the pane has this line of its own accord, and
    // the expected count needs it too.
    lines.append(QString());  // the empty line after the last
    pane.show();
    memo.show();
    constexpr int kMargin = 4;  // around the text
    // The widths go down, up and down again, so rows counted for an earlier width would show up as
    // a wrong maximum.
    for (const int width : {185, 120, 300, 60}) {
        SCOPED_TRACE(width);
        memo.resize(width, 200);
        // The resize has to be worked through before the viewport's size is read below.
        QApplication::processEvents();
        const int textWidth = memo.viewport()->width() - 2 * kMargin;
        int room = (memo.viewport()->height() - 2 * kMargin) / memo.fontMetrics().lineSpacing();
        // Walks back from the last line while whole lines still fit. With room for 5 rows and
        // lines of 1, 2, 2 and 2 rows from the end, the room goes 4, 2, 0, -2, so the first line
        // shown is the third from the end. A line that fits only in part is not counted.
        qsizetype first = lines.size();
        while (first > 0 && (room -= Rows(lines[first - 1], memo.font(), textWidth)) >= 0) --first;
        EXPECT_EQ(memo.verticalScrollBar()->maximum(), first);
    }
}

TEST(MemoPaneTest, ClearDropsTheLinesAndTheOperatorsEdits) {
    ProgramMemo memo;
    MemoPane pane(memo);
    for (int i = 0; i < 3000; ++i) pane.appendLine("G1 Z9.999 F100");
    pane.show();
    memo.insertText(QStringLiteral("typed"));
    // Without an edit to undo at this point, the check after clear would prove nothing.
    ASSERT_TRUE(memo.isUndoAvailable());
    pane.clear();
    pane.appendLine("G21");
    pane.show();
    EXPECT_EQ(memo.toPlainText(), "G21\n");
    EXPECT_FALSE(memo.isUndoAvailable());
    EXPECT_EQ(memo.caret(), TextPos{});
}

TEST(MemoPaneTest, AWriterThatFailsLeavesItsLinesAndItsFailureGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"a failure of its own", [] { throw std::runtime_error("Bitmap image is not valid"); }},
        // Nothing may allocate while the stack unwinds: the failure must reach the caller.
        {"no memory left",
         [] {
             g_allocationsFail = true;
             throw std::bad_alloc();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The memo and the pane live outside the try block, so they survive the unwinding and can
        // be examined afterwards.
        ProgramMemo memo;
        MemoPane pane(memo);
        bool reachedCaller = false;
        try {
            WriteThenShow(pane, [&] {
                for (int i = 0; i < 3; ++i) pane.appendLine("G21");
                c.fail();
            });
        } catch (...) {
            // The flag may still be set here, so the handler does no more than set a bool.
            reachedCaller = true;
        }
        // Allocation must work again before the checks below, which build strings.
        g_allocationsFail = false;
        EXPECT_TRUE(reachedCaller);
        EXPECT_EQ(memo.toPlainText(), "G21\nG21\nG21\n");
    }
}

}  // namespace
}  // namespace sparkburn::test
