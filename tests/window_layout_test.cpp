// The main window as designed: components, their kinds, geometry, texts, keyboard order.

#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>

#include "pictureview.h"
#include "tabcontrol.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

// Builds a new form for each test, so a resize or typed text in one cannot affect the next.
// Positions are compared relative to the central widget, which keeps the menu bar's height out of
// the expected numbers.
class LayoutTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        makeForm();
    }

    // Geometry in the coordinates of the client area (below the menu bar).
    QRect inClient(const char* name) const {
        // A widget's own geometry() is relative to its direct parent, while the tested ones sit at
        // different depths. mapTo() brings them into one coordinate system; it requires the
        // central widget to be an ancestor. Edit_resolution, for example, lies at y 2 in Panel1,
        // which starts at 474, giving 476.
        const QWidget& widget = child<QWidget>(name);
        return QRect(widget.mapTo(m_form->centralWidget(), QPoint(0, 0)), widget.size());
    }
};

TEST_F(LayoutTest, ClientAreaAndPlacementAsDesigned) {
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Попробуем прожечь плату"));
    EXPECT_EQ(m_form->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(m_form->centralWidget()->size(), QSize(627, 503));
    EXPECT_EQ(m_form->frameGeometry().topLeft(), QPoint(0, 0));
}

TEST_F(LayoutTest, ComponentsHaveTheirKindAndGeometry) {
    struct Case {
        const char* name;
        const char* kind;
        QRect geometry;  // in the client area
    };
    // The numbers depend on one another. Across, 439 for the tab area, 3 for the splitter handle
    // and 185 for the memo make 627; down, 474 and the 29 of the panel make 503. Both pictures
    // share one rectangle, 8 narrower and 28 lower in height than the tab area, and the hidden one
    // must have it too.
    const Case cases[] = {
        {"Button1", "QPushButton", {293, 128, 75, 25}},
        {"Splitter1", "QSplitter", {0, 0, 627, 474}},
        {"TabControl1", "sparkburn::TabControl", {0, 0, 439, 474}},
        {"Memo1", "sparkburn::ProgramMemo", {442, 0, 185, 474}},
        {"Image1", "sparkburn::PictureView", {4, 24, 431, 446}},
        {"Image2", "sparkburn::PictureView", {4, 24, 431, 446}},
        {"Panel1", "QFrame", {0, 474, 627, 29}},
        {"Edit_resolution", "QLineEdit", {71, 476, 26, 21}},
        {"Edit_burn", "QLineEdit", {178, 476, 31, 21}},
        {"Edit_Spot", "QLineEdit", {261, 476, 28, 21}},
        {"Edit_Density", "QLineEdit", {371, 476, 22, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // inherits() compares class names from the meta-object, so the namespace is part of the
        // string and a subclass passes as well.
        EXPECT_TRUE(child<QWidget>(c.name).inherits(c.kind));
        EXPECT_EQ(inClient(c.name), c.geometry);
    }
}

TEST_F(LayoutTest, LabelsAndFieldTextsAtStart) {
    struct Case {
        const char* name;
        QPoint at;  // in the client area
        QString text;
        const char* field;  // the field after the label, which it must not run under
    };
    const Case labels[] = {
        {"Label1", {4, 480}, QStringLiteral("Разрешение"), "Edit_resolution"},
        {"Label2", {111, 480}, QStringLiteral("Подгорание"), "Edit_burn"},
        {"Label3", {224, 480}, QStringLiteral("Пятно"), "Edit_Spot"},
        {"Label4", {304, 480}, QStringLiteral("Разрежение"), "Edit_Density"},
    };
    for (const Case& c : labels) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inClient(c.name).topLeft(), c.at);
        const auto& label = child<QLabel>(c.name);
        EXPECT_EQ(label.text(), c.text);
        // The size hint is the width the text needs in the current font, so a wider substitute
        // font can fail here. Label1 starts at 4 and its field at 71, which leaves 67 pixels.
        EXPECT_LE(c.at.x() + label.sizeHint().width(), inClient(c.field).x());
    }
    // No pref.ini: the settings' defaults replace the designed "7" and "600"; density keeps "3".
    EXPECT_EQ(child<QLineEdit>("Edit_resolution").text(), "10");
    EXPECT_EQ(child<QLineEdit>("Edit_burn").text(), "300");
    EXPECT_EQ(child<QLineEdit>("Edit_Spot").text(), "400");
    EXPECT_EQ(child<QLineEdit>("Edit_Density").text(), "3");
    EXPECT_EQ(child<QPushButton>("Button1").text(), "Button1");
}

TEST_F(LayoutTest, TabsAndViewsAtStart) {
    const QTabBar& tabs = child<TabControl>("TabControl1").bar();
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Исходное"));
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("G-код"));
    EXPECT_EQ(tabs.currentIndex(), 0);
    // isVisible() is true only when all the parents are shown too, so this also needs the form
    // itself to be on screen.
    EXPECT_TRUE(child<PictureView>("Image1").isVisible());
    EXPECT_FALSE(child<PictureView>("Image2").isVisible());
    EXPECT_FALSE(child<PictureView>("Image1").hasPicture());
    EXPECT_TRUE(child<ProgramMemo>("Memo1").toPlainText().isEmpty());
}

TEST_F(LayoutTest, MemoScrollsWrapsOnScreenAndIsEditable) {
    auto& memo = child<ProgramMemo>("Memo1");
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A line far wider than the pane wraps on screen into rows, and stays one line of text.
    const QString longLine = QString(40, u'X') + u' ' + QString(40, u'Y');
    // The space between the two runs of 40 letters gives word wrapping a place to break. The final
    // line feed adds an empty second line.
    memo.setPlainText(longLine + u'\n');
    memo.setFocus();
    // An empty selection at the start puts the caret there, so the next Down key is measured from
    // the first row.
    memo.setSelection({0, 0}, {0, 0});
    QTest::keyClick(&memo, Qt::Key_Down);
    EXPECT_EQ(memo.caret().line, 0u) << "the second row of the same line";
    EXPECT_GT(memo.caret().column, 0);
    EXPECT_EQ(memo.toPlainText(), longLine + u'\n');
    QTest::keyClicks(&memo, "Z");
    EXPECT_EQ(memo.lineCount(), 2u) << "editable";
}

TEST_F(LayoutTest, ButtonIsCoveredByTheTabArea) {
    const QRect button = inClient("Button1");
    // childAt() returns the topmost visible child at the point. The button's centre is (330, 140),
    // well inside the 439 by 474 tab area.
    QWidget* top = m_form->centralWidget()->childAt(button.center());
    ASSERT_NE(top, nullptr);
    EXPECT_NE(top, &child<QPushButton>("Button1"));
    // isAncestorOf() is false for the widget itself, so the hit must be something inside the tab
    // control.
    EXPECT_TRUE(child<TabControl>("TabControl1").isAncestorOf(top));
}

TEST_F(LayoutTest, MenuHoldsExactlyTheTwoCommands) {
    const QList<QAction*> items = child<QMenuBar>("MainMenu1").actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->objectName(), "N1");
    EXPECT_EQ(items[0]->text(), QStringLiteral("Открыть изображение"));
    EXPECT_EQ(items[1]->objectName(), "N2");
    EXPECT_EQ(items[1]->text(), QStringLiteral("Обработать"));
    // With no submenu, choosing an item on the bar triggers its command directly.
    EXPECT_EQ(items[0]->menu(), nullptr);
    EXPECT_EQ(items[1]->menu(), nullptr);
}

TEST_F(LayoutTest, ActionsHaveTheirCaptionsAndShortcuts) {
    struct Case {
        const char* name;
        QString caption;
        QKeySequence shortcut;
    };
    const Case cases[] = {
        {"Action_Open_Image", QStringLiteral("Открыть изображение"), {}},
        {"Action_Make", QStringLiteral("Обработать"), {}},
        {"Action_PrefSave", "Action_PrefSave", {}},
        {"Action_PrefLoad", "Action_PrefLoad", {}},
        {"Action_SelectAll", "Action_SelectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& action = child<QAction>(c.name);
        EXPECT_EQ(action.text(), c.caption);
        EXPECT_EQ(action.shortcut(), c.shortcut);
        // The actions hang under a common parent object, so a lookup by name from the form has to
        // search below its direct children.
        EXPECT_EQ(action.parent()->objectName(), "ActionList1");
    }
}

TEST_F(LayoutTest, FontIsTahomaOrTheNearestSans) {
    const QFont font = m_form->font();
    EXPECT_EQ(font.pointSize(), 8);
    // Where Tahoma is not installed, the family is left open and only a proportional font is
    // required. QFontInfo describes the font really in use, while QFont holds the one requested.
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        EXPECT_EQ(font.family(), QStringLiteral("Tahoma"));
    else
        EXPECT_FALSE(QFontInfo(font).fixedPitch());
    EXPECT_EQ(child<QLabel>("Label1").font(), font);
}

TEST_F(LayoutTest, ButtonHasFocusAndTabWalksTheKeyboardOrder) {
    // focusWidget() is null while no window of the application is active, so activation has to be
    // complete before focus is read.
    QApplication::setActiveWindow(m_form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    EXPECT_EQ(QApplication::focusWidget(), &child<QPushButton>("Button1"));
    // The walk starts at Button1, so the seventh Tab must wrap round to it. Memo1 comes first,
    // which also shows that Tab leaves the editor.
    const char* const order[] = {"Memo1",     "TabControl1Tabs", "Edit_resolution", "Edit_burn",
                                 "Edit_Spot", "Edit_Density",    "Button1"};
    for (const char* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stops the test before the next line, or the next key press, would use a null focus
        // widget.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), expected);
    }
}

TEST_F(LayoutTest, TabAreaAndPaneFollowTheWindowAndTheSplitter) {
    m_form->resize(900, m_form->height() + 100);
    QApplication::processEvents();
    // The extra width goes to the tab area while the memo keeps its 185. The client height becomes
    // 603, less 29 for the panel is 574. The memo starts at 715, and the 3 pixel handle before it
    // leaves 712 for the tabs.
    EXPECT_EQ(inClient("Memo1"), QRect(900 - 185, 0, 185, 574));
    EXPECT_EQ(inClient("TabControl1"), QRect(0, 0, 900 - 188, 574));
    EXPECT_EQ(inClient("Image1").size(), QSize(900 - 188 - 8, 546));
    EXPECT_EQ(inClient("Panel1"), QRect(0, 574, 900, 29));

    auto& splitter = child<QSplitter>("Splitter1");
    // 500 and 397 plus the 3 pixel handle fill the 900 exactly, so the splitter has nothing to
    // redistribute.
    splitter.setSizes({500, 397});
    QApplication::processEvents();
    EXPECT_EQ(inClient("Memo1").width(), 397);
    // Image2 is on the tab not shown, yet it must follow the new width as well.
    EXPECT_EQ(inClient("Image2").width(), 500 - 8);
}

}  // namespace
}  // namespace sparkburn::test
