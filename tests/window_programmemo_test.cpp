// Memo1 as an ordinary multi-line text field: the same keys and mouse actions on our pane and
// on the toolkit's own QPlainTextEdit, side by side, must leave the same text, caret and
// selection. A case names what it shows.

#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <variant>

#include "programmemo.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

// Plays each case's steps first on our memo and then on a QPlainTextEdit, and compares what both
// hold at the end. A step is a key, typed text, a mouse action or a drag, with places given as
// text positions. Field carries the steps out; its two subclasses turn a position into a point and
// read back the State. No expected result is written down, since the toolkit's field supplies it.
// Both widgets must therefore start each case with equal text, caret, font and size.
const QString kText = QStringLiteral(
    "G21\n"
    "G1 X10.50 Y20.25 F4800\n"
    ";Искр: 2\n"
    "foo bar_baz qux\n"
    "G1 X1.00 Y2.00 F4800 G1 X3.00 Y4.00 F4800 G1 X5.00 Y6.00 F4800 G1 X7.00 Y8.00\n"
    "end\n");

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
// Sent as one key click per character, so a field sees separate keystrokes and has to decide
// itself which of them one undo takes back.
struct Type {
    QString text;
};
enum class Mouse { Click, ShiftClick, DoubleClick, MiddleClick };
// The place is a line and column, not a pixel, because the two fields need not draw a character at
// the same pixel. It becomes a point only when the step runs, after the earlier steps have changed
// or scrolled the text.
struct Point {
    Mouse action;
    TextPos at;
};
struct Drag {
    TextPos from, to;
};
using Step = std::variant<Key, Type, Point, Drag>;

// What a field holds afterwards.
struct State {
    // Caret and anchor are kept apart, so the same selected text made in the opposite direction
    // counts as a difference. Without a selection the two are equal.
    QString text;
    TextPos caret, anchor;
    bool operator==(const State&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of State. A
// failed comparison then prints readable positions instead of raw bytes.
void PrintTo(const State& s, std::ostream* out) {
    *out << "caret " << s.caret.line << ":" << s.caret.column << " anchor " << s.anchor.line << ":"
         << s.anchor.column << " text \"" << s.text.toStdString() << '"';
}

// Drives one kind of field through the steps; the two differ only in how a text position
// becomes a point and how the state is read.
class Field {
public:
    virtual ~Field() = default;
    virtual QWidget& widget() = 0;
    virtual QWidget& viewport() = 0;
    virtual QPoint pointOf(TextPos at) = 0;
    virtual State state() = 0;

    // Keys go to the field and mouse events to its viewport, the child widget that shows the text
    // and whose coordinates pointOf uses. The step must hold one of the four alternatives; get_if
    // gives null for the other three.
    void run(const Step& step) {
        QWidget& target = widget();
        if (const auto* key = std::get_if<Key>(&step)) {
            QTest::keyClick(&target, key->key, key->modifiers);
        } else if (const auto* type = std::get_if<Type>(&step)) {
            QTest::keyClicks(&target, type->text);
        } else if (const auto* point = std::get_if<Point>(&step)) {
            const QPoint at = pointOf(point->at);
            switch (point->action) {
                case Mouse::Click:
                    QTest::mouseClick(&viewport(), Qt::LeftButton, {}, at);
                    break;
                case Mouse::ShiftClick:
                    QTest::mouseClick(&viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
                    break;
                case Mouse::DoubleClick:
                    QTest::mouseDClick(&viewport(), Qt::LeftButton, {}, at);
                    break;
                case Mouse::MiddleClick:
                    QTest::mouseClick(&viewport(), Qt::MiddleButton, {}, at);
                    break;
            }
        } else if (const auto* drag = std::get_if<Drag>(&step)) {
            // Sent directly: a move with the button held, which QTest does not make.
            const QPoint from = pointOf(drag->from);
            // Both ends are worked out before the press is sent, so nothing the press does can
            // shift the target.
            const QPoint to = pointOf(drag->to);
            // Each event names the button that caused it and then the buttons held after it. The
            // move is caused by none but has the left one held, which makes it a drag; after the
            // release none is held.
            send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        }
        // Lets updates that the step has queued take place before the next step asks for a
        // position.
        QApplication::processEvents();
    }

private:
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport().mapToGlobal(at), button, held, Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QApplication::sendEvent(&viewport(), &event);
    }
};

class OurField final : public Field {
public:
    explicit OurField(ProgramMemo& memo) : m_memo(memo) {}
    QWidget& widget() override { return m_memo; }
    QWidget& viewport() override { return *m_memo.viewport(); }
    QPoint pointOf(TextPos at) override {
        const QRect r = m_memo.characterRect(m_memo.offsetOf(at));
        // The left edge of the character is the place just before it, and the middle of its height
        // keeps the point inside the right row.
        return {r.left(), r.center().y()};
    }
    State state() override { return {m_memo.toPlainText(), m_memo.caret(), m_memo.anchor()}; }

private:
    ProgramMemo& m_memo;
};

class PlainField final : public Field {
public:
    explicit PlainField(QPlainTextEdit& edit) : m_edit(edit) {}
    QWidget& widget() override { return m_edit; }
    QWidget& viewport() override { return *m_edit.viewport(); }
    QPoint pointOf(TextPos at) override {
        QTextCursor cursor(m_edit.document()->findBlockByNumber(static_cast<int>(at.line)));
        // A cursor made from a block stands at the block's start. For {1, 5} in the initial text
        // that is 4, after "G21" and its line break, so the position becomes 9.
        cursor.setPosition(cursor.position() + at.column);
        const QRect r = m_edit.cursorRect(cursor);
        return {r.left(), r.center().y()};
    }
    State state() override {
        const QTextCursor cursor = m_edit.textCursor();
        // The cursor gives the anchor only as an offset in the document, so its block is looked
        // up. Offset 9 falls in block 1, which starts at 4, and becomes {1, 5}.
        const QTextBlock anchor = m_edit.document()->findBlock(cursor.anchor());
        return {
            m_edit.toPlainText(),
            {static_cast<std::size_t>(cursor.blockNumber()), cursor.positionInBlock()},
            {static_cast<std::size_t>(anchor.blockNumber()), cursor.anchor() - anchor.position()}};
    }

private:
    QPlainTextEdit& m_edit;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

const Case kCases[] = {
    {"arrows, then Shift+arrows select",
     {Key{Qt::Key_Right}, Key{Qt::Key_Right}, Key{Qt::Key_Right, kShift},
      Key{Qt::Key_Down, kShift}}},
    {"Left and Right with a selection land on its edges",
     {Key{Qt::Key_Down}, Key{Qt::Key_End, kShift}, Key{Qt::Key_Left}, Key{Qt::Key_End, kShift},
      Key{Qt::Key_Right}}},
    {"Right at a line's end goes to the next line", {Key{Qt::Key_End}, Key{Qt::Key_Right}}},
    {"Left at the start stays", {Key{Qt::Key_Left}, Key{Qt::Key_Up}}},
    {"Down keeps the column over a shorter line",
     {Key{Qt::Key_Down}, Key{Qt::Key_End}, Key{Qt::Key_Down}, Key{Qt::Key_Down}}},
    {"Ctrl+End and Ctrl+Home",
     {Key{Qt::Key_End, kCtrl},
      Key{
          Qt::Key_Home,
          kCtrl,
      }}},
    {"Ctrl+Shift+End selects to the end", {Key{Qt::Key_Down}, Key{Qt::Key_End, kCtrl | kShift}}},
    {"Ctrl+Right and Ctrl+Left by words",
     {Key{Qt::Key_Down}, Key{Qt::Key_Right, kCtrl}, Key{Qt::Key_Right, kCtrl},
      Key{Qt::Key_Right, kCtrl}, Key{Qt::Key_Left, kCtrl}}},
    {"Ctrl+Right over the line end", {Key{Qt::Key_End}, Key{Qt::Key_Right, kCtrl}}},
    {"Ctrl+Shift+Right selects words",
     {Key{Qt::Key_Down}, Key{Qt::Key_Down}, Key{Qt::Key_Down}, Key{Qt::Key_Right, kCtrl | kShift},
      Key{Qt::Key_Right, kCtrl | kShift}}},
    {"typing inserts at the caret", {Key{Qt::Key_Right}, Type{"ab c"}}},
    {"typing replaces the selection", {Key{Qt::Key_End, kShift}, Type{"M3"}}},
    {"Enter splits a line", {Key{Qt::Key_Down}, Key{Qt::Key_Right}, Key{Qt::Key_Return}}},
    {"Backspace at a line's start joins it to the one before",
     {Key{Qt::Key_Down}, Key{Qt::Key_Backspace}, Key{Qt::Key_Backspace}}},
    {"Delete at a line's end joins the next", {Key{Qt::Key_End}, Key{Qt::Key_Delete}}},
    {"Delete and Backspace over a selection across lines",
     {Key{Qt::Key_Right}, Key{Qt::Key_Down, kShift}, Key{Qt::Key_Delete}, Key{Qt::Key_Down},
      Key{Qt::Key_Right, kShift}, Key{Qt::Key_Backspace}}},
    {"Backspace in the Cyrillic line",
     {Key{Qt::Key_Down}, Key{Qt::Key_Down}, Key{Qt::Key_Right}, Key{Qt::Key_Right},
      Key{Qt::Key_Backspace}}},
    {"Ctrl+Backspace deletes the word before",
     {Key{Qt::Key_Down}, Key{Qt::Key_End}, Key{Qt::Key_Backspace, kCtrl}}},
    {"undo of typed text", {Key{Qt::Key_Down}, Type{"abc"}, Key{Qt::Key_Z, kCtrl}}},
    {"undo of typing after a move",
     {Type{"ab"}, Key{Qt::Key_Down}, Type{"cd"}, Key{Qt::Key_Z, kCtrl}}},
    {"undo, then redo",
     {Key{Qt::Key_Down}, Key{Qt::Key_Return}, Key{Qt::Key_Z, kCtrl},
      Key{Qt::Key_Z, kCtrl | kShift}}},
    {"undo of a deleted selection",
     {Key{Qt::Key_Down, kShift}, Key{Qt::Key_Down, kShift}, Key{Qt::Key_Delete},
      Key{Qt::Key_Z, kCtrl}}},
    {"cut and paste elsewhere",
     {Key{Qt::Key_End, kShift}, Key{Qt::Key_X, kCtrl}, Key{Qt::Key_Down}, Key{Qt::Key_V, kCtrl}}},
    {"copy and paste over a selection",
     {Key{Qt::Key_Down, kShift}, Key{Qt::Key_C, kCtrl}, Key{Qt::Key_End, kCtrl},
      Key{Qt::Key_Up, kShift}, Key{Qt::Key_V, kCtrl}}},
    {"a click places the caret", {Point{Mouse::Click, {1, 5}}}},
    {"Shift+click extends the selection",
     {Point{Mouse::Click, {1, 3}}, Point{Mouse::ShiftClick, {3, 6}}}},
    {"a drag selects across lines", {Drag{{0, 1}, {2, 4}}}},
    {"a drag upwards", {Drag{{3, 5}, {1, 2}}}},
    {"Down and Up through the rows of a wrapped line",
     {Point{Mouse::Click, {4, 2}}, Key{Qt::Key_Down}, Key{Qt::Key_Down}, Key{Qt::Key_Up, kShift}}},
    {"End and Home on a wrapped row",
     {Point{Mouse::Click, {4, 2}}, Key{Qt::Key_Down}, Key{Qt::Key_End}, Key{Qt::Key_Home, kShift}}},
    {"Page Down and Page Up", {Key{Qt::Key_Right}, Key{Qt::Key_PageDown}, Key{Qt::Key_PageUp}}},
    // Last: a press soon after a double click is a third click.
    {"a double click selects a word", {Point{Mouse::DoubleClick, {3, 6}}}},
    {"a third click selects the line",
     {Point{Mouse::DoubleClick, {1, 4}}, Point{Mouse::Click, {1, 4}}}},
};

class ProgramMemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both fields need the same font and size, or lines would wrap at different places and the
        // cases with wrapped rows and pages would differ for no fault of the editing.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(8);
        // The casts give the list one element type; from two different pointer types none could be
        // deduced.
        for (QWidget* field : {static_cast<QWidget*>(&m_ours), static_cast<QWidget*>(&m_plain)}) {
            field->setFont(font);
            field->resize(185, 200);
            field->show();
            // A failed assertion here ends SetUp, and GoogleTest then skips the test body.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(field));
        }
        m_plain.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // A scroll bar that came and went with the length of the text would change the width at
        // which lines wrap.
        m_plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    // The widgets serve all cases, so what the last case left must go. In the toolkit's field
    // setPlainText also clears the undo history and puts the cursor at the start; for our memo the
    // caret and the anchor are set there explicitly.
    void start() {
        m_ours.setPlainText(kText);
        m_plain.setPlainText(kText);
        m_ours.setSelection({}, {});
        QApplication::processEvents();
    }

    ProgramMemo m_ours;
    QPlainTextEdit m_plain;
};

TEST_F(ProgramMemoTest, EditsAsTheToolkitsOwnFieldDoes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        start();
        // The clipboard is shared by both fields and is not cleared between them. The cases that
        // paste cut or copy first in the same field, so the second field does not depend on what
        // the first one left.
        QGuiApplication::clipboard()->clear();
        OurField ourField(m_ours);
        PlainField plainField(m_plain);
        // One field goes through the whole case before the other begins. Interleaving the steps
        // would move the focus at every step and put clicks on another window between those that
        // must count as a double or third click.
        for (Field* field : {static_cast<Field*>(&ourField), static_cast<Field*>(&plainField)}) {
            // The fields are separate top-level windows and only one can have the focus, so each
            // gets it just before its steps.
            QApplication::setActiveWindow(&field->widget());
            field->widget().setFocus();
            for (const Step& step : c.steps) field->run(step);
        }
        EXPECT_EQ(ourField.state(), plainField.state());
    }
}

}  // namespace
}  // namespace sparkburn::test
