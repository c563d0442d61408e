// The window's commands one by one: painting, tabs, select all, opening pictures and their
// failures, the message box's text and title, the test pattern's button.

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>

#include "pictureview.h"
#include "tabcontrol.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

// The opening lines of an Action_Make run. They are in the pane before the picture's pixels are
// needed, so a run that fails on an icon leaves exactly these four.
const QStringList kHeader = {"G21", "G90", "G92 X0 Y0 Z10", "G1 Z11"};
// The opening lines of a Button1 run, which adds its output below what the pane already holds.
const QStringList kGridHeader = {"G21", "G90", "G1 Z2", "G1 X30 Y30"};
// What the reporter gets when an icon is shown and a click, Action_Make or Button1 needs its
// pixels.
const QString kNotABitmap = QStringLiteral("Can only modify an image if it contains a bitmap.");

class CommandsTest : public WindowTest {
protected:
    // The base set-up goes first, then the test gets a form of its own. A test that needs a fresh
    // window midway calls makeForm() again.
    void SetUp() override {
        WindowTest::SetUp();
        makeForm();
    }

    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one. After a failed save the path is still returned and the test goes
    // on.
    QString writeIcon() const {
        const QString path = m_folder.filePath(QStringLiteral("board.ico"));
        EXPECT_TRUE(WhiteImage(16, 16).save(path, "ICO"));
        return path;
    }
};

// The square runs from 5 pixels before the point to 4 after it. A click at (20, 30) blackens x 15
// to 24 and y 25 to 34; at (49, 49) it would reach 53, so only 44 to 49 remains, 6 pixels each
// way.
TEST_F(CommandsTest, ClickPaintsATenPixelSquareUnderThePointer) {
    struct Case {
        const char* name;
        QPoint click;
        // An empty rectangle makes the fillRect below draw nothing, so the expected picture stays
        // white.
        QRect black;  // within the 50 x 50 picture
    };
    const Case cases[] = {
        {"at the origin only the lower-right quarter lands", {0, 0}, {0, 0, 5, 5}},
        {"inside, the point starts the lower-right quarter", {20, 30}, {15, 25, 10, 10}},
        {"at the far corner the square is clipped", {49, 49}, {44, 44, 6, 6}},
        {"beyond the picture nothing lands", {100, 100}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the white picture again in each round keeps the squares of earlier clicks out of
        // the comparison.
        open(writeBitmap(QStringLiteral("white.bmp"), WhiteImage(50, 50)));
        clickSource(c.click);
        QImage expected = WhiteImage(50, 50);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the image is compared.
        QPainter(&expected).fillRect(c.black, Qt::black);
        EXPECT_EQ(source().picture().image, expected);
    }
    EXPECT_TRUE(m_reporter.texts.isEmpty());
}

TEST_F(CommandsTest, ClickOnTheEmptyViewMakesAWhitePictureThatProcessingWorksOn) {
    ASSERT_FALSE(source().hasPicture());
    // The four squares touch without a gap: a click at 100 covers 95 to 104 and one at 110 covers
    // 105 to 114, which gives the single 20 x 20 square expected below.
    for (const QPoint at : {QPoint(100, 100), QPoint(110, 100), QPoint(100, 110), QPoint(110, 110)})
        clickSource(at);
    QImage expected = WhiteImage(431, 446);
    QPainter(&expected).fillRect(QRect(95, 95, 20, 20), Qt::black);
    ASSERT_EQ(source().picture().image, expected);

    // Only the spot field is set here, to match --spot 100 below. The other three flags have to
    // agree with what the form's fields hold after makeForm(), or the two programs differ.
    child<QLineEdit>("Edit_Spot").setText("100");
    trigger("Action_Make");
    const QString painted = writeBitmap(QStringLiteral("painted.bmp"), expected);
    // The command-line program run on the same pixels gives the expected text, so this test holds
    // the window and the command line to the same output.
    const QStringList program = CliProgram(
        {"--resolution", "10", "--burn", "300", "--spot", "100", "--density", "3", painted});
    EXPECT_EQ(paneLines(), program);
    // Two programs without a spark would also be equal; this makes sure the painted square really
    // produced some.
    EXPECT_NE(program.constLast(), QStringLiteral(";Искр: 0"));
    EXPECT_TRUE(m_reporter.texts.isEmpty());
}

TEST_F(CommandsTest, TabsShowTheirViewByText) {
    QTabBar& tabs = child<TabControl>("TabControl1").bar();
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(1).center());
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_FALSE(source().isVisible());
    EXPECT_TRUE(preview().isVisible());
    EXPECT_FALSE(preview().hasPicture()) << "before any run the preview is empty";

    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(0).center());
    EXPECT_TRUE(source().isVisible());
    EXPECT_FALSE(preview().isVisible());

    // The handler compares texts, not indices: a tab of another text shows neither view.
    tabs.setTabText(1, QStringLiteral("G-code"));
    // The first tab is current at this point, so the click is a real change of tab and the handler
    // has a new text to look at.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(1).center());
    EXPECT_FALSE(source().isVisible());
    EXPECT_FALSE(preview().isVisible());
}

// Records whether a key reaches a widget past the application's filters (the modifier keys,
// pressed first, always do).
class KeyWitness final : public QObject {
public:
    explicit KeyWitness(int key) : m_key(key) {}
    // Returning false lets the event go on to the widget, so watching does not alter the outcome.
    // Presses of other keys, such as Ctrl itself, and releases are not counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == m_key)
            reached = true;
        return false;
    }
    bool reached = false;

private:
    int m_key;
};

// A round passes in one of two ways: the action fires and the focused widget does not see the key,
// or the widget gets the key and the action stays quiet. Where the action fires, only a focused
// pane may end up selected; a focused field keeps its text, unselected, and leaves the pane alone.
TEST_F(CommandsTest, CtrlAIsTakenBeforeTheControlAndSelectsOnlyThePane) {
    struct Case {
        const char* name;
        const char* focus;
        Qt::KeyboardModifiers modifiers;
        bool shortcut;  // Action_SelectAll runs and the key goes no further
        bool paneSelected;
        int key = Qt::Key_A;
    };
    const Case cases[] = {
        {"Ctrl+A in the pane", "Memo1", Qt::ControlModifier, true, true},
        {"Ctrl+A in a parameter field", "Edit_Spot", Qt::ControlModifier, true, false},
        {"Ctrl+Shift+A", "Memo1", Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {"Ctrl+Alt+A", "Memo1", Qt::ControlModifier | Qt::AltModifier, false, false},
        {"AltGr+Ctrl+A", "Edit_Spot", Qt::ControlModifier | Qt::GroupSwitchModifier, false, false},
        // The Russian layout puts Ф on the A key; the operator's Ctrl+A is the same key.
        {"Ctrl+A under a Russian layout", "Memo1", Qt::ControlModifier, true, true, 0x0424},
        {"Ctrl+B is not the shortcut", "Memo1", Qt::ControlModifier, false, false, Qt::Key_B},
    };
    activate();
    // The pane must not be empty: with no characters, offset 0 would be both its start and its
    // end, and the select-all check below would hold with nothing selected.
    trigger("Action_Make");  // something in the pane: the header and ";Искр: 0"
    auto& field = child<QLineEdit>("Edit_Spot");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the selection of the round before. The first case selects the whole pane, and the
        // second expects none.
        memo().setSelection({}, {});
        const QString paneText = memo().toPlainText();
        field.setText("400");
        // The caret stands inside the text with nothing selected, so a select-all done by the
        // field itself would show in hasSelectedText() below.
        field.setCursorPosition(1);
        QWidget& focus = child<QWidget>(c.focus);
        focus.setFocus();
        // A new witness for each round, since its flag is set but not cleared again.
        KeyWitness witness(c.key);
        focus.installEventFilter(&witness);
        QSignalSpy selectAll(&child<QAction>("Action_SelectAll"), &QAction::triggered);
        // with its text given, so the keys of other layouts need no Latin letter
        QTest::sendKeyEvent(QTest::Click, &focus, Qt::Key(c.key), QString(QChar(c.key)).toLower(),
                            c.modifiers);
        focus.removeEventFilter(&witness);

        // In the shortcut cases the count must be exactly one, so an action fired twice by the
        // same key fails as well.
        EXPECT_EQ(selectAll.count() == 1, c.shortcut);
        EXPECT_EQ(witness.reached, !c.shortcut);
        if (!c.shortcut) continue;  // the control had the key; what it does with it is its own
        // The anchor must be at the start and the caret at the end; the same range selected
        // backwards does not count.
        const bool all = memo().offsetOf(memo().anchor()) == 0 &&
                         memo().offsetOf(memo().caret()) == memo().characterCount();
        EXPECT_EQ(all, c.paneSelected);
        // Checked apart from the full range, so that a partial selection fails where none is
        // expected.
        EXPECT_EQ(memo().hasSelection(), c.paneSelected);
        EXPECT_EQ(memo().toPlainText(), paneText);
        EXPECT_EQ(field.text(), "400");
        EXPECT_FALSE(field.hasSelectedText());
    }
}

// A line break takes one cursor position but is copied as two characters. Positions 1 to 6 hold
// "21", the break and "G9", which is five positions and six characters on the clipboard.
TEST_F(CommandsTest, CopiedTextEndsEveryLineWithCrLf) {
    struct Case {
        const char* name;
        int start;  // cursor positions
        int end;
        QString copied;
    };
    const QString whole = QStringLiteral("G21\r\nG90\r\nG92 X0 Y0 Z10\r\nG1 Z11\r\n;Искр: 0\r\n");
    const Case cases[] = {
        {"the whole program, the last line's break included", 0, 38, whole},
        {"across one break", 1, 6, "21\r\nG9"},
        {"within the Cyrillic line", 30, 34, QStringLiteral("Искр")},
    };
    trigger("Action_Make");
    // The positions in the cases rest on this length: the lines take 4, 4, 14, 7 and 9 positions
    // with their breaks, so the last line starts at 29 and its Cyrillic word at 30.
    ASSERT_EQ(memo().characterCount(), 38);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo().setSelection(memo().posAt(c.start), memo().posAt(c.end));
        memo().copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }
}

TEST_F(CommandsTest, AFailedLoadLeavesPicturePreviewAndPane) {
    QImage board = WhiteImage(60, 60);
    QPainter(&board).fillRect(QRect(10, 10, 30, 30), Qt::black);
    open(writeBitmap(QStringLiteral("board.bmp"), board));
    trigger("Action_Make");
    // QImage shares its pixels until one side writes, so these copies keep the present state
    // whatever the views do later.
    const QImage picture = source().picture().image;
    const QImage drawn = preview().picture().image;
    const QString pane = memo().toPlainText();
    ASSERT_TRUE(m_reporter.texts.isEmpty());

    // The data has the BM mark and is longer than a bitmap's 14-byte file header, so neither a
    // short read nor a missing mark explains the refusal.
    open(writeFile(QStringLiteral("broken.bmp"), "BMnot a bitmap at all, really not"));
    EXPECT_EQ(m_reporter.texts, QStringList{"Bitmap image is not valid."});
    EXPECT_EQ(source().picture().image, picture);
    EXPECT_EQ(preview().picture().image, drawn);
    EXPECT_EQ(memo().toPlainText(), pane);

    m_chooser.next.reset();  // a cancelled dialog changes nothing either
    trigger("Action_Open_Image");
    EXPECT_EQ(source().picture().image, picture);
    // Still only the broken file's message, as the list was not cleared: cancelling reports
    // nothing.
    EXPECT_EQ(m_reporter.texts.size(), 1);
}

TEST_F(CommandsTest, EachLoadFailureReachesTheOperatorWithItsFullStop) {
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"unknown extension, ends in ')' so no stop", "board.png", "x",
         "Unknown picture file extension (.png)"},
        {"extension as typed", "board.BmpX", "x", "Unknown picture file extension (.BmpX)"},
        {"bitmap shorter than its file header", "short.bmp", "BM123", "Stream read error."},
        {"bitmap without BM", "other.bmp", QByteArray(40, 'x'), "Bitmap image is not valid."},
        {"damaged icon", "broken.ico", QByteArray(40, 'x'), "Icon image is not valid."},
        {"damaged enhanced metafile", "broken.emf", QByteArray(40, 'x'), "Metafile is not valid."},
        {"damaged metafile", "broken.wmf", QByteArray(40, 'x'), "Metafile is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_reporter.texts.clear();
        open(writeFile(QString::fromLatin1(c.file), c.bytes));
        EXPECT_EQ(m_reporter.texts, QStringList{c.text});
        // The form is shared by the whole loop, so this also shows that no earlier case left a
        // picture behind.
        EXPECT_FALSE(source().hasPicture());
    }

    m_reporter.texts.clear();
    const QString missing = m_folder.filePath(QStringLiteral("missing.bmp"));
    open(missing);
    ASSERT_EQ(m_reporter.texts.size(), 1);
    // Only the beginning and the final stop are compared; the text between them is left open.
    EXPECT_TRUE(m_reporter.texts[0].startsWith("Cannot open file \"" + missing + "\". "))
        << m_reporter.texts[0].toStdString();
    EXPECT_TRUE(m_reporter.texts[0].endsWith(u'.'));
}

// `sparkburn FILE`: the file named on the command line opens as the menu command opens the
// file the dialog gives, with the same picture or the same message; a name relative to the
// working folder is reported with its full path, as the dialog's would be.
TEST_F(CommandsTest, TheCommandLinesFileOpensAsTheMenuOpensIt) {
    QImage board = WhiteImage(30, 20);
    QPainter(&board).fillRect(QRect(5, 5, 10, 10), Qt::black);
    const QString bitmap = writeBitmap(QStringLiteral("board.bmp"), board);
    const QString empty = writeFile(QStringLiteral("empty.bmp"), QByteArray());
    const QString icon = writeIcon();
    const QString unknown = writeFile(QStringLiteral("board.png"), "x");
    const QString shortBitmap = writeFile(QStringLiteral("short.bmp"), "BM123");
    const QString notBitmap = writeFile(QStringLiteral("other.bmp"), QByteArray(40, 'x'));
    const QString brokenIcon = writeFile(QStringLiteral("broken.ico"), QByteArray(40, 'x'));
    const QString brokenMeta = writeFile(QStringLiteral("broken.emf"), QByteArray(40, 'x'));
    const QString folderPath = m_folder.path();
    // The working folder belongs to the whole process, so it is kept here and put back in the last
    // line of the test.
    const QString keptFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folderPath));
    struct Case {
        const char* name;
        QString argument;
        QStringList texts;  // the messages; none: the picture opens
    };
    const Case cases[] = {
        {"a bitmap", bitmap, {}},
        {"a bitmap named from the working folder", QStringLiteral("board.bmp"), {}},
        {"the empty bitmap", empty, {}},
        {"an icon", icon, {}},
        {"unknown extension", unknown, {"Unknown picture file extension (.png)"}},
        {"bitmap shorter than its file header", shortBitmap, {"Stream read error."}},
        {"bitmap without BM", notBitmap, {"Bitmap image is not valid."}},
        {"damaged icon", brokenIcon, {"Icon image is not valid."}},
        {"damaged metafile", brokenMeta, {"Metafile is not valid."}},
    };
    // A null image stands for no picture, but the empty bitmap has a null image too. That is why
    // hasPicture() is compared separately below.
    auto shownImage = [this] {
        return source().hasPicture() ? source().picture().image : QImage();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_reporter.texts.clear();
        makeForm();
        // The dialog gives full paths, so the relative name is resolved here against the folder
        // set above.
        open(QFileInfo(c.argument).absoluteFilePath());
        const QStringList byMenu = m_reporter.texts;
        const bool menuOpened = source().hasPicture();
        const QImage menuImage = shownImage();

        m_reporter.texts.clear();
        // A second fresh form, so that a picture opened by the menu run cannot pass for one opened
        // by openPicture().
        makeForm();
        m_form->openPicture(c.argument);
        // The fixed texts pin the wording and the next check pins the agreement with the menu; two
        // equally wrong messages would pass the second alone.
        EXPECT_EQ(m_reporter.texts, c.texts);
        EXPECT_EQ(m_reporter.texts, byMenu);
        EXPECT_EQ(source().hasPicture(), c.texts.isEmpty());
        EXPECT_EQ(source().hasPicture(), menuOpened);
        EXPECT_EQ(shownImage(), menuImage);
        EXPECT_TRUE(m_form->isVisible()) << "the window goes on";
    }

    m_reporter.texts.clear();
    m_form->openPicture(QStringLiteral("missing.bmp"));
    ASSERT_EQ(m_reporter.texts.size(), 1);
    EXPECT_TRUE(m_reporter.texts[0].startsWith("Cannot open file \"" +
                                               m_folder.filePath("missing.bmp") + "\". "))
        << m_reporter.texts[0].toStdString();
    ASSERT_TRUE(QDir::setCurrent(keptFolder));
}

// A file of no bytes opens as a picture with a null image, which differs from having no picture: a
// click on the empty view creates a white picture, while here it leaves the image null.
TEST_F(CommandsTest, TheEmptyBitmapProcessesToNoSparksAndTakesNoPaint) {
    open(writeFile(QStringLiteral("empty.bmp"), QByteArray()));
    ASSERT_TRUE(source().hasPicture());
    ASSERT_TRUE(source().picture().image.isNull());
    trigger("Action_Make");
    EXPECT_EQ(paneLines(), kHeader + QStringList{QStringLiteral(";Искр: 0")});
    clickSource({5, 5});
    EXPECT_TRUE(source().picture().image.isNull());
    EXPECT_TRUE(m_reporter.texts.isEmpty());
}

TEST_F(CommandsTest, AnIconShowsButFailsPaintingAndProcessing) {
    open(writeIcon());
    ASSERT_TRUE(source().hasPicture());
    const QImage shown = source().picture().image;
    EXPECT_EQ(shown.size(), QSize(16, 16));

    clickSource({5, 5});
    EXPECT_EQ(m_reporter.texts, QStringList{kNotABitmap});
    EXPECT_EQ(source().picture().image, shown);

    m_reporter.texts.clear();
    trigger("Action_Make");
    EXPECT_EQ(m_reporter.texts, QStringList{kNotABitmap});
    // The spark count is missing, so the run stopped between the header and its last line.
    EXPECT_EQ(paneLines(), kHeader);
    // The preview was filled before the run failed and is not restored. (15, 15) is the corner
    // pixel of the icon's 16 x 16 area.
    EXPECT_EQ(RgbAt(preview().picture().image, 15, 15), 0x008000u) << "the green fill stays";
    EXPECT_TRUE(m_form->isVisible()) << "the window goes on";
}

// The last character's code decides. Up to 46, the full stop's own, the text stays as it is, as
// with ')' at 41; above that a stop is added, as with '5' at 53. The empty message has no last
// character and becomes a lone stop.
TEST(MessageBoxTest, TextGetsAFullStopUnlessItEndsInOneOrLower) {
    struct Case {
        const char* name;
        QString message;
        QString text;
    };
    const Case cases[] = {
        {"a letter", "Stream read error", "Stream read error."},
        {"a full stop", "Out of memory.", "Out of memory."},
        {"a closing parenthesis", "extension (.png)", "extension (.png)"},
        {"a hyphen, code 45", "minus -", "minus -"},
        {"a slash, code 47, is above the stop", "folder/", "folder/."},
        {"a digit", "Error 5", "Error 5."},
        {"a Cyrillic letter", QStringLiteral("Ошибка"), QStringLiteral("Ошибка.")},
        {"the empty message", "", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageBoxText(c.message), c.text);
    }
}

// The folder goes first, then all from the first dot on, then the letters after the first are
// lowered; the first keeps its case. Cutting "/opt/v1.2/SparkBurn" at a dot before removing the
// folder would leave "v1".
TEST(MessageBoxTest, TitleIsTheExecutableNameCutAtItsFirstDot) {
    struct Case {
        const char* name;
        QString path;
        QString title;
    };
    const Case cases[] = {
        {"lower case stays", "/usr/bin/sparkburn", "sparkburn"},
        {"letters after the first fold down", "/opt/SPARKBURN.EXE", "Sparkburn"},
        {"cut at the first dot", "/opt/Spark.Burn.exe", "Spark"},
        {"the folder's dots do not count", "/opt/v1.2/SparkBurn", "Sparkburn"},
        {"Cyrillic letters fold too", QStringLiteral("/opt/ИСКРА.exe"), QStringLiteral("Искра")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageBoxTitle(c.path), c.title);
    }
}

TEST_F(CommandsTest, ReturnEnterAndSpaceOnTheButtonRunTheTestPattern) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool blackAtFive;
        QStringList firstPositions;
    };
    const Case cases[] = {
        {"Return, white at (5, 5)",
         Qt::Key_Return,
         {},
         false,
         {"G1 X30.0 Y30.0", "G1 X30.2 Y30.0"}},
        {"keypad Enter, black at (5, 5)",
         Qt::Key_Enter,
         Qt::KeypadModifier,
         true,
         {"G1 X30.0 Y30.0", "G1 Z1", "G1 Z2", "G1 X30.2 Y30.0"}},
        {"Space, black at (5, 5)",
         Qt::Key_Space,
         {},
         true,
         {"G1 X30.0 Y30.0", "G1 Z1", "G1 Z2", "G1 X30.2 Y30.0"}},
    };
    activate();
    auto& button = child<QPushButton>("Button1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage board = WhiteImage(100, 100);
        // This one pixel decides the first position: black there adds the dip "G1 Z1", "G1 Z2"
        // before the move to X30.2.
        if (c.blackAtFive) board.setPixel(5, 5, qRgb(0, 0, 0));
        open(writeBitmap(QStringLiteral("grid.bmp"), board));
        // Button1 appends to the pane, so without this the second round would read the first
        // round's lines.
        memo().clear();
        // The key is sent straight to the button, so this check is what shows that the operator's
        // key would reach it, also after a picture has been opened.
        ASSERT_EQ(QApplication::focusWidget(), &button);
        // Both press and release are sent; Qt clicks a button on Space only at the release.
        QTest::keyClick(&button, c.key, c.modifiers);
        const QStringList lines = paneLines();
        ASSERT_GE(lines.size(), 4 + c.firstPositions.size());
        EXPECT_EQ(lines.mid(0, 4), kGridHeader);
        EXPECT_EQ(lines.mid(4, c.firstPositions.size()), c.firstPositions);
    }
}

TEST_F(CommandsTest, TestPatternOnTheEmptyViewWhitensItAndAppendsAgain) {
    trigger("Action_Make");  // pane: header and count, which the test does not clear
    const QStringList before = paneLines();
    child<QPushButton>("Button1").click();
    ASSERT_TRUE(source().hasPicture());
    EXPECT_EQ(source().picture().image, WhiteImage(431, 446));
    const QStringList once = paneLines();
    // 431 / 10 rows of 446 / 10 positions, no dips on white
    ASSERT_EQ(once.size(), before.size() + 4 + 43 * 44);
    EXPECT_EQ(once.mid(0, before.size()), before);
    // Positions are 0.2 apart from 30.0. The last of 44 in X is 30 + 43 * 0.2 = 38.6, and the last
    // of 43 rows in Y is 30 + 42 * 0.2 = 38.4.
    EXPECT_EQ(once.constLast(), QStringLiteral("G1 X38.6 Y38.4"));

    child<QPushButton>("Button1").click();
    // The second run finds the white picture already there and adds the same block again, its four
    // header lines included.
    EXPECT_EQ(paneLines(), once + once.mid(before.size()));
    EXPECT_TRUE(m_reporter.texts.isEmpty());
}

// The first position is written before the pixel under it is needed, so one move follows the
// header and the failure ends the run there.
TEST_F(CommandsTest, TestPatternOnAnIconStopsWithItsLinesKept) {
    open(writeIcon());
    child<QPushButton>("Button1").click();
    EXPECT_EQ(m_reporter.texts, QStringList{kNotABitmap});
    EXPECT_EQ(paneLines(), kGridHeader + QStringList{"G1 X30.0 Y30.0"});
}

}  // namespace
}  // namespace sparkburn::test
