// The window by keyboard alone: F10 puts the keyboard on the menu bar, as on the platform the
// window imitates, so a picture can be opened and processed without the mouse; and the window
// never gets so small that the parameter strip is cut.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "window_testkit.h"

namespace sparkburn::test {
namespace {

class KeyboardTest : public WindowTest {
protected:
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }
    QAction* highlighted() { return child<QMenuBar>("MainMenu1").activeAction(); }
    QString highlightedName() { return highlighted() ? highlighted()->objectName() : "none"; }
};

TEST_F(KeyboardTest, F10OpensAPictureAndProcessesIt) {
    makeForm();
    activate();
    QImage picture = WhiteImage(40, 30);
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 35; ++x) picture.setPixel(x, y, 0xFF000000);
    m_chooser.next = writeBitmap("board.bmp", picture);

    press(Qt::Key_F10);
    EXPECT_EQ(QApplication::focusWidget(), &child<QMenuBar>("MainMenu1"));
    EXPECT_EQ(highlightedName(), "N1");
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), &child<QPushButton>("Button1")) << "focus comes back";
    EXPECT_EQ(m_reporter.texts, QStringList());

    press(Qt::Key_F10);
    press(Qt::Key_Right);
    EXPECT_EQ(highlightedName(), "N2");
    press(Qt::Key_Return);
    EXPECT_EQ(m_reporter.texts, QStringList());
    const QStringList lines = paneLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), "G21");
    EXPECT_NE(lines.back(), ";Искр: 0") << "the opened picture was processed";
}

TEST_F(KeyboardTest, EscapeOrF10AgainLeavesTheMenuBarWithNothingRun) {
    makeForm();
    activate();
    child<QLineEdit>("Edit_Spot").setFocus();
    for (const Qt::Key leave : {Qt::Key_Escape, Qt::Key_F10}) {
        press(Qt::Key_F10);
        ASSERT_EQ(QApplication::focusWidget(), &child<QMenuBar>("MainMenu1"));
        press(leave);
        EXPECT_EQ(QApplication::focusWidget(), &child<QLineEdit>("Edit_Spot"));
        EXPECT_EQ(highlighted(), nullptr);
    }
    // Shift+F10 is not the menu key
    press(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &child<QLineEdit>("Edit_Spot"));
    EXPECT_TRUE(paneLines().isEmpty());
}

// The item the keyboard is on is drawn in the highlight colour of the window's style, the
// other is not; the mouse leaving the bar leaves the keyboard's item as it was.
TEST_F(KeyboardTest, TheKeyboardsItemIsDrawnHighlighted) {
    makeForm();
    activate();
    auto& bar = child<QMenuBar>("MainMenu1");
    auto highlightedItems = [&bar] {
        const QImage drawn = bar.grab().toImage();
        const QRgb highlight = bar.palette().color(QPalette::Highlight).rgb();
        const qreal scale = drawn.devicePixelRatio();
        QStringList names;
        for (QAction* item : bar.actions()) {
            const QRect r = bar.actionGeometry(item);
            int shown = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    shown += drawn.pixel(int(x * scale), int(y * scale)) == highlight;
            if (shown > r.width() * r.height() / 4) names.append(item->objectName());
        }
        return names;
    };
    EXPECT_EQ(highlightedItems(), QStringList());
    press(Qt::Key_F10);
    EXPECT_EQ(highlightedItems(), QStringList{"N1"});
    press(Qt::Key_Right);
    EXPECT_EQ(highlightedItems(), QStringList{"N2"});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bar, &leave);
    EXPECT_EQ(highlightedName(), "N2") << "the mouse leaving keeps the keyboard's choice";
    EXPECT_EQ(highlightedItems(), QStringList{"N2"});
    press(Qt::Key_Left);
    EXPECT_EQ(highlightedItems(), QStringList{"N1"});
    press(Qt::Key_Escape);
    EXPECT_EQ(highlightedItems(), QStringList());
}

// A chooser that opens a real modal dialog and cancels it from a timer, as the operator
// closing the open dialog.
class DialogChooser final : public FileChooser {
public:
    std::optional<QString> chooseFile() override {
        QDialog dialog(QApplication::activeWindow());
        auto* field = new QLineEdit(&dialog);
        field->setFocus();
        QTimer::singleShot(50, &dialog, &QDialog::reject);
        dialog.exec();
        ++opened;
        return std::nullopt;
    }
    int opened = 0;
};

TEST_F(KeyboardTest, FocusGoesBackWhereItWasWhenTheOpenDialogCloses) {
    DialogChooser dialogs;
    m_form = std::make_unique<TForm1>(FormServices{prefPath(), &m_reporter, &dialogs});
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    activate();
    struct Case {
        const char* name;
        const char* focus;  // before the command
    };
    for (const Case c : {Case{"from a field", "Edit_Spot"}, Case{"from the pane", "Memo1"}}) {
        SCOPED_TRACE(c.name);
        child<QWidget>(c.focus).setFocus();
        press(Qt::Key_F10);
        ASSERT_EQ(highlightedName(), "N1");
        press(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(dialogs.opened, 1);
        dialogs.opened = 0;
        EXPECT_EQ(QApplication::focusWidget(), &child<QWidget>(c.focus));
        EXPECT_EQ(highlighted(), nullptr);
        press(Qt::Key_F10);  // the keyboard still works the bar
        EXPECT_EQ(highlightedName(), "N1");
        press(Qt::Key_Escape);
        EXPECT_EQ(QApplication::focusWidget(), &child<QWidget>(c.focus));
    }
}

// A command chosen on the bar runs after the bar has let the keyboard go: during the run it
// started, the keyboard is back in the pane, and typing there goes into the pane.
TEST_F(KeyboardTest, TheBarLetsTheKeyboardGoBeforeTheCommandRuns) {
    makeForm();
    activate();
    QImage picture = WhiteImage(600, 600);
    for (int y = 50; y < 550; ++y)
        for (int x = 50; x < 550; ++x) picture.setPixel(x, y, 0xFF000000);
    open(writeBitmap("board.bmp", picture));
    child<QLineEdit>("Edit_resolution").setText("20");
    memo().setFocus();
    QWidget* focusAtPause = nullptr;
    QAction* highlightedAtPause = &child<QAction>("Action_Make");
    bool insideRun = false;
    press(Qt::Key_F10);
    press(Qt::Key_Right);
    QTimer::singleShot(0, m_form.get(), [&] {
        insideRun = m_form->isProcessing();
        focusAtPause = QApplication::focusWidget();
        highlightedAtPause = highlighted();
        QTest::keyClick(focusAtPause, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(focusAtPause, "typed");
    });
    press(Qt::Key_Return);
    ASSERT_TRUE(insideRun);
    EXPECT_EQ(focusAtPause, &memo());
    EXPECT_EQ(highlightedAtPause, nullptr);
    EXPECT_TRUE(paneLines().contains("typed"));
    EXPECT_EQ(QApplication::focusWidget(), &memo());
}

TEST_F(KeyboardTest, TheStripStaysWholeInTheSmallestWindow) {
    TForm1& window = makeForm();
    window.resize(50, 50);
    QApplication::processEvents();
    const QWidget& panel = child<QWidget>("Panel1");
    EXPECT_GT(window.width(), 50);
    for (const char* name : {"Label1", "Edit_resolution", "Label2", "Edit_burn", "Label3",
                             "Edit_Spot", "Label4", "Edit_Density"}) {
        const QRect shown = child<QWidget>(name).geometry();
        EXPECT_TRUE(panel.rect().contains(shown)) << name;
        EXPECT_TRUE(
            window.rect().contains(QRect(panel.mapTo(&window, shown.topLeft()), shown.size())))
            << name;
    }
}

}  // namespace
}  // namespace sparkburn::test
