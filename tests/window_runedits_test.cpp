// The operator's edits in Memo1 while a run pauses: the run's lines always start lines of their
// own, the operator's text stays where it was typed, and undo and redo reach the operator's
// edits only, never removing, splitting or joining a run's line. Also the text the operator
// types or pastes, as it goes into the line store.

#include <QClipboard>
#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "headlesstabs.h"
#include "memopane.h"
#include "nullports.h"
#include "picturefile.h"
#include "planepicture.h"
#include "processingrun.h"
#include "programmemo.h"
#include "storedtext.h"
#include "textfields.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

// The memo as the window has it, with the keyboard's focus.
class PaneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_memo.resize(185, 200);
        m_memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_memo));
        QApplication::setActiveWindow(&m_memo);
        m_memo.setFocus();
    }

    ProgramMemo m_memo;
    MemoPane m_pane{m_memo};
};

using Step = std::function<void(ProgramMemo&, MemoPane&)>;

// The run's lines at a pause, shown as the pause shows them.
Step RunLines(std::vector<const char*> lines) {
    return [lines](ProgramMemo&, MemoPane& pane) {
        for (const char* line : lines) pane.appendLine(line);
        pane.show();
    };
}
Step Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [=](ProgramMemo& memo, MemoPane&) { QTest::keyClick(&memo, key, modifiers); };
}
Step Type(const char* text) {
    return [=](ProgramMemo& memo, MemoPane&) { QTest::keyClicks(&memo, QString::fromUtf8(text)); };
}
Step Paste(const char* text) {
    return [=](ProgramMemo& memo, MemoPane&) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    };
}
const Step kEnd = Key(Qt::Key_End, Qt::ControlModifier);
const Step kUndo = Key(Qt::Key_Z, Qt::ControlModifier);
const Step kRedo = Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
const Step kSelectUp = Key(Qt::Key_Up, Qt::ShiftModifier);
const Step kWait = [](ProgramMemo&, MemoPane&) {};

// Checks the whole text at that point.
Step Text(const char* text) {
    return [=](ProgramMemo& memo, MemoPane&) {
        EXPECT_EQ(memo.toPlainText(), QString::fromUtf8(text));
    };
}

TEST_F(PaneFixture, TheRunsLinesStayWholeWhateverTheOperatorDoesAtItsPauses) {
    struct Case {
        const char* name;
        std::vector<Step> steps;  // after the run's first lines "G21" and "G90"
    };
    const Case cases[] = {
        {"typed at the end: the run's next line starts after it, typing goes on in place",
         {kEnd, Type("abc"), RunLines({"G1 A"}), Type("d"), RunLines({"G1 B"}),
          Text("G21\nG90\nabcd\nG1 A\nG1 B\n")}},
        {"typed at the end, undone after the run's line: the operator's line goes, whole",
         {kEnd, Type("abc"), RunLines({"G1 A"}), kUndo, Text("G21\nG90\nG1 A\n"), kRedo,
          Text("G21\nG90\nabc\nG1 A\n"), RunLines({"G1 B"}), kUndo,
          Text("G21\nG90\nG1 A\nG1 B\n")}},
        {"undone before the run's line, redone after it: back where it was typed",
         {kEnd, Type("abc"), kUndo, RunLines({"G1 A"}), kRedo, Text("G21\nG90\nabc\nG1 A\n"), kUndo,
          Text("G21\nG90\nG1 A\n")}},
        {"a line break typed at the end is the one the run's line needs: undo leaves it",
         {kEnd, Type("x"), Key(Qt::Key_Return), Type("y"), RunLines({"G1 A"}), kUndo,
          Text("G21\nG90\nx\nG1 A\n"), kUndo, Text("G21\nG90\nG1 A\n"), kRedo, kRedo,
          Text("G21\nG90\nx\ny\nG1 A\n")}},
        {"the last lines deleted, and undone after the run's line: back before it",
         {kEnd, kSelectUp, kSelectUp, Key(Qt::Key_Delete), RunLines({"G1 A"}), Text("G1 A\n"),
          kUndo, Text("G21\nG90\nG1 A\n"), kRedo, Text("G1 A\n")}},
        {"Backspace over the last line break: the run's line still starts its own",
         {kEnd, Key(Qt::Key_Backspace), RunLines({"G1 A"}), Text("G21\nG90\nG1 A\n"), kUndo,
          Text("G21\nG90\nG1 A\n")}},
        {"the caret on the empty last line goes on with the end",
         {kEnd, RunLines({"G1 A"}), RunLines({"G1 B"}), Type("z"), Text("G21\nG90\nG1 A\nG1 B\nz"),
          RunLines({"G1 C"}), Text("G21\nG90\nG1 A\nG1 B\nz\nG1 C\n")}},
        {"typed into a run's line and undone at the next pause",
         {Key(Qt::Key_Right), Type("Q"), RunLines({"G1 A"}), Text("GQ21\nG90\nG1 A\n"), kUndo,
          Text("G21\nG90\nG1 A\n")}},
        {"lines pasted at the end, undone and redone",
         {kEnd, Paste("P1\r\nP2"), RunLines({"G1 A"}), Text("G21\nG90\nP1\nP2\nG1 A\n"), kUndo,
          Text("G21\nG90\nG1 A\n"), kRedo, Text("G21\nG90\nP1\nP2\nG1 A\n")}},
        {"a paste that ends in a line break, undone",
         {kEnd, Paste("P1\n"), RunLines({"G1 A"}), Text("G21\nG90\nP1\nG1 A\n"), kUndo,
          Text("G21\nG90\nG1 A\n")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pane.clear();
        RunLines({"G21", "G90"})(m_memo, m_pane);
        for (const Step& step : c.steps) step(m_memo, m_pane);
    }
}

TEST_F(PaneFixture, ASelectionToTheEndGrowsWithTheRunsLines) {
    RunLines({"G21", "G90"})(m_memo, m_pane);
    m_memo.selectAll();
    RunLines({"G1 A"})(m_memo, m_pane);
    EXPECT_EQ(m_memo.selectedText(), "G21\nG90\nG1 A\n");
    QTest::keyClicks(&m_memo, "x");  // replaces what is selected, the run's line included
    RunLines({"G1 B"})(m_memo, m_pane);
    EXPECT_EQ(m_memo.toPlainText(), "x\nG1 B\n");
}

// A paste longer than the pane takes at once goes in parts between the window's events, and
// whole: at the selection as it was, or as it went on with the end; a key meanwhile acts on the
// text with the paste in it; a clear drops what was not yet in.
TEST_F(PaneFixture, ALargePasteGoesInInPartsAndWhole) {
    QString text;
    for (int i = 0; text.size() < 3 * ProgramMemo::kPasteUnitsAPart; ++i)
        text += QStringLiteral("G1 X%1.00 Y2.00 F4800\r\n").arg(i);
    text += QStringLiteral("last");
    const QString pasted = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QGuiApplication::clipboard()->setText(text);

    RunLines({"G21", "G90"})(m_memo, m_pane);
    kEnd(m_memo, m_pane);
    QTest::keyClick(&m_memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(m_memo.isPasting());
    for (const Qt::Key alone : {Qt::Key_Alt, Qt::Key_Shift, Qt::Key_F10, Qt::Key_Escape})
        QTest::keyClick(&m_memo, alone);  // F10 comes to the pane as a lone Alt
    EXPECT_TRUE(m_memo.isPasting()) << "keys that leave the text alone leave the paste going";
    EXPECT_EQ(m_memo.toPlainText(), "G21\nG90\n") << "nothing in before its last part";
    RunLines({"G1 A"})(m_memo, m_pane);  // the caret on the empty last line went on with the end
    int parts = 0;
    while (m_memo.isPasting() && parts < 100) {
        QApplication::processEvents();
        ++parts;
    }
    EXPECT_GE(parts, 3);
    EXPECT_EQ(m_memo.toPlainText(), "G21\nG90\nG1 A\n" + pasted);
    kUndo(m_memo, m_pane);
    EXPECT_EQ(m_memo.toPlainText(), "G21\nG90\nG1 A\n");

    QTest::keyClick(&m_memo, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(m_memo.isPasting());
    QTest::keyClicks(&m_memo, "z");
    EXPECT_FALSE(m_memo.isPasting());
    EXPECT_EQ(m_memo.toPlainText(), "G21\nG90\nG1 A\n" + pasted + "z");

    QTest::keyClick(&m_memo, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(m_memo.isPasting());
    m_pane.clear();
    EXPECT_FALSE(m_memo.isPasting());
    QApplication::processEvents();
    EXPECT_EQ(m_memo.toPlainText(), "");
}

// Performs the operator's steps at pauses spread over the run's emission.
class OperatorAtPauses final : public RunProgress {
public:
    OperatorAtPauses(ProgramMemo& memo, MemoPane& pane, std::vector<Step> steps)
        : m_memo(memo), m_pane(pane), m_steps(std::move(steps)) {}
    void progress(RunStage stage, std::int64_t done, std::int64_t total) override {
        if (stage != RunStage::Emission || m_next == m_steps.size()) return;
        if (done * std::int64_t(m_steps.size() + 1) < std::int64_t(m_next + 1) * total) return;
        m_pane.show();
        m_steps[m_next++](m_memo, m_pane);
        QApplication::processEvents();
    }
    bool allDone() const { return m_next == m_steps.size(); }

private:
    ProgramMemo& m_memo;
    MemoPane& m_pane;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
};

class RunEditsTest : public WindowTest {};

// A whole run with the operator acting at its pauses: the pane's lines, the operator's own taken
// out, are the command line's program byte for byte.
TEST_F(RunEditsTest, TheProgramIsTheCommandLinesApartFromTheOperatorsLines) {
    QImage board = WhiteImage(300, 300);
    QPainter(&board).fillRect(QRect(20, 20, 250, 200), Qt::black);
    const QString file = writeBitmap(QStringLiteral("board.bmp"), board);
    const QStringList program =
        CliProgram({"--resolution", "10", "--burn", "300", "--spot", "400", file});
    ASSERT_GT(program.size(), 2000);
    const PlanePicture source(LoadPictureFile(file));

    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList operatorLines;  // in the order they must stand
    };
    const Case cases[] = {
        {"typed at the end, typed on, undone", {kEnd, Type("abc"), Type("def"), kUndo}, {}},
        {"typed, pasted, the paste undone and redone",
         {kEnd, Type("abc"), kEnd, Paste("P1\r\nP2"), kUndo, kRedo},
         {"abc", "P1", "P2"}},
        {"the last lines deleted and undone",
         {kEnd, kSelectUp, kSelectUp, Key(Qt::Key_Delete), kUndo},
         {}},
        {"Backspace over the last line break", {kEnd, Key(Qt::Key_Backspace)}, {}},
        {"the caret left at the end, typed at a later pause", {kEnd, kWait, Type("z")}, {"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeForm();
        ProgramMemo& pane = memo();
        QApplication::setActiveWindow(m_form.get());
        pane.setFocus();
        MemoPane output(pane);
        OperatorAtPauses operatorSteps(pane, output, c.steps);
        TextFields fields("10", "300", "400", "3");
        HeadlessTabs tabs;
        NullCanvas canvas;
        NoEvents events;
        RunOutputs outputs{canvas, output, events};
        outputs.progress = &operatorSteps;
        // no window to wait on the run, nothing drawn: the operator acts at its progress
        const RunPlan plan = HeadlessPlan();
        WriteThenShow(output, [&] {
            RunProcessing(RunPorts{fields, tabs, source, outputs}, plan);
        });
        EXPECT_TRUE(operatorSteps.allDone());

        QStringList lines = paneLines();
        qsizetype from = 0;
        for (const QString& own : c.operatorLines) {
            const qsizetype at = lines.indexOf(own, from);
            ASSERT_GE(at, 0) << "the operator's line " << own.toStdString();
            lines.removeAt(at);
            from = at;
        }
        EXPECT_EQ(lines, program);
    }
}

// The operator's text into the store: lines split at every kind of break, the same bytes as
// the toolkit's own UTF-8, and where the text ends.
TEST(StoredTextTest, LinesBytesAndEnd) {
    const QString lone = QString(QChar(0xD800)) + QChar(u'x') + QChar(0xDC00);
    struct Case {
        const char* name;
        QString head, text, tail;
        QStringList lines;
        std::size_t endLine;
        int endColumn;
    };
    const Case cases[] = {
        {"one line between head and tail", "ab", "c", "d", {"abcd"}, 0, 3},
        {"every kind of line break",
         "",
         QStringLiteral("a\r\nb\rc\nd\u2028e\u2029f"),
         "",
         {"a", "b", "c", "d", "e", "f"},
         5,
         1},
        {"CR, then CR LF: two breaks", "h", "\r\r\n", "t", {"h", "", "t"}, 2, 0},
        {"an empty text", "ab", "", "cd", {"abcd"}, 0, 2},
        {"Cyrillic and a pair of surrogates",
         "",
         QStringLiteral("Искр\n😀z"),
         "",
         {"Искр", "😀z"},
         1,
         3},
        {"lone surrogates as the toolkit writes them",
         "",
         lone + "\n" + lone,
         "",
         {lone, lone},
         1,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore store;
        std::vector<LineStore::Entry> entries;
        const StoredEnd end = StoreText(store, c.head, c.text, c.tail, entries);
        ASSERT_EQ(entries.size(), std::size_t(c.lines.size()));
        for (qsizetype i = 0; i < c.lines.size(); ++i) {
            const std::string_view bytes = store.bytesOf(entries[std::size_t(i)]);
            EXPECT_EQ(QByteArray(bytes.data(), qsizetype(bytes.size())), c.lines[i].toUtf8());
        }
        EXPECT_EQ(end.line, c.endLine);
        EXPECT_EQ(end.column, c.endColumn);
    }
}

TEST(StoredTextTest, ALineLongerThanTheStoreTakesIsCutBetweenCharacters) {
    // Two-byte characters past a store line, the text ending inside the second piece.
    const qsizetype characters = qsizetype(LineStore::kMaxLineBytes / 2) + 10;
    const QString text = QString(characters, QChar(0x0416));
    LineStore store;
    std::vector<LineStore::Entry> entries;
    const StoredEnd end = StoreText(store, {}, text, QStringLiteral("tail"), entries);
    ASSERT_EQ(entries.size(), 2u);
    QByteArray joined;
    for (const LineStore::Entry entry : entries) {
        const std::string_view bytes = store.bytesOf(entry);
        EXPECT_LE(bytes.size(), LineStore::kMaxLineBytes);
        EXPECT_TRUE(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).isValidUtf16());
        EXPECT_NE(static_cast<unsigned char>(bytes.front()) & 0xC0, 0x80) << "cut in a character";
        joined.append(bytes.data(), qsizetype(bytes.size()));
    }
    EXPECT_EQ(joined, (text + "tail").toUtf8());
    EXPECT_EQ(end.line, 1u);
    EXPECT_EQ(end.column, 10);
}

}  // namespace
}  // namespace sparkburn::test
