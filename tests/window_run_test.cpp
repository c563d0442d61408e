// The Process command in the window: the operator's road against sparkburn-cli, and what
// happens when the operator acts while a run pauses for events.

#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <functional>

#include "pictureview.h"
#include "preffile.h"
#include "tabcontrol.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

// Pure black and white: a filled disc, a bar and a one-pixel white line through the bar.
QImage Board(int side) {
    QImage image = WhiteImage(side, side);
    QPainter painter(&image);
    // Smoothed edges would bring in greys, and the picture must hold pure black and white only.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // With a pen, an outline would be drawn too and would widen the shapes.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRect(side / 10, side / 10, side / 2, side / 2));
    painter.drawRect(QRect(side / 8, side * 2 / 3, side * 3 / 4, side / 5));
    // Drawn last, or the bar would cover it. For side 240 the bar spans x 30 to 209 and y 160 to
    // 207, and the white line is the column x = 120.
    painter.fillRect(QRect(side / 2, side * 2 / 3, 1, side / 5), Qt::white);
    return image;
}

class RunTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        makeForm();
    }

    void setFields(const QString& resolution, const QString& burn, const QString& spot,
                   const QString& density) {
        child<QLineEdit>("Edit_resolution").setText(resolution);
        child<QLineEdit>("Edit_burn").setText(burn);
        child<QLineEdit>("Edit_Spot").setText(spot);
        child<QLineEdit>("Edit_Density").setText(density);
    }

    // The menu item "Обработать", as the operator chooses it.
    void process() {
        // The item is found by its object name. trigger() calls the connected slot directly, so
        // the run is over when this returns, and the pane can be read straight away.
        for (QAction* item : child<QMenuBar>("MainMenu1").actions()) {
            if (item->objectName() == "N2") item->trigger();
        }
    }

    // Runs `during` at the first pause of the next run; returns whether it ran inside the run.
    bool processActingAtAPause(const std::function<void()>& during) {
        bool insideRun = false;
        // A timer of 0 ms fires only when events are processed, and here the first chance is a
        // pause of the run itself. It must therefore be queued before process(), which does not
        // return until the run ends.
        QTimer::singleShot(0, m_form.get(), [&] {
            insideRun = m_form->isProcessing();
            during();
        });
        process();
        // If the run never paused, the timer fires here, outside the run, and the result is false.
        // It also makes sure that the lambda has been called before the locals it refers to go out
        // of scope.
        QApplication::processEvents();
        return insideRun;
    }

    // A board large enough that its run pauses for events more than once.
    QString writeLargeBoard() { return writeBitmap(QStringLiteral("large.bmp"), Board(900)); }

    QStringList cliProgram(const QString& picture) const {
        // These must stay the values that the tests with the large board put in the fields, or the
        // two programs could not be equal.
        return CliProgram(
            {"--resolution", "20", "--burn", "300", "--spot", "400", "--density", "3", picture});
    }
};

TEST_F(RunTest, OperatorRoadGivesTheCommandLinesProgramAndPreview) {
    const QString board = writeBitmap(QStringLiteral("board.bmp"), Board(240));
    open(board);
    // The spellings are deliberately unusual: a leading space, a plus sign and hexadecimal. 0x1F4
    // is 256 + 240 + 4 = 500. The command line gets the same raw texts, and the fields are
    // expected to show the plain numbers after the run.
    setFields(" 8", "+250", "0x1F4", "3");
    process();

    const QString previewFile = m_folder.filePath(QStringLiteral("preview.png"));
    const QStringList program =
        CliProgram({"--resolution", " 8", "--burn", "+250", "--spot", "0x1F4", "--density", "3",
                    "--preview", previewFile, board});
    EXPECT_EQ(paneLines(), program);
    // Guards against two programs that agree only because neither burns anything.
    EXPECT_NE(program.constLast(), QStringLiteral(";Искр: 0"));
    struct Field {
        const char* name;
        const char* shown;
    };
    for (const Field field : {Field{"Edit_resolution", "8"}, Field{"Edit_burn", "250"},
                              Field{"Edit_Spot", "500"}, Field{"Edit_Density", "3"}}) {
        EXPECT_EQ(child<QLineEdit>(field.name).text(), field.shown) << field.name;
    }
    EXPECT_EQ(child<TabControl>("TabControl1").bar().currentIndex(), 1);
    EXPECT_TRUE(preview().isVisible());
    EXPECT_FALSE(source().isVisible());

    // The preview: the view's size, the run's drawing over the picture's rectangle (red centres,
    // black discs on green, exactly as the command line draws them), white beyond it.
    const QImage drawn = preview().picture().image;
    ASSERT_EQ(drawn.size(), QSize(431, 446));
    // QImage's comparison also looks at the pixel format, so the loaded file is brought to RGB32
    // first.
    const QImage expected = QImage(previewFile).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), QSize(240, 240));
    EXPECT_EQ(drawn.copy(0, 0, 240, 240), expected);
    // Beyond the picture, which covers only 0 to 239 in both directions.
    EXPECT_EQ(RgbAt(drawn, 300, 300), 0xFFFFFFu);
    // The images could be equal and still show no burning at all, so both colours are looked for
    // as well.
    bool red = false, black = false;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 240; ++x) {
            red = red || RgbAt(drawn, x, y) == 0xFF0000u;
            black = black || RgbAt(drawn, x, y) == 0x000000u;
        }
    }
    EXPECT_TRUE(red && black) << "red centres on black discs";
    EXPECT_TRUE(m_reporter.texts.isEmpty());
}

// Black pictures whose grid has columns but no rows, or rows but no columns: the window's run
// writes the header and a count of 0, draws only the green of the picture, and goes on.
TEST_F(RunTest, AGridWithoutRowsOrColumnsBurnsNothing) {
    const struct {
        const char* name;
        int width, height;
        const char* resolution;
    } cases[] = {{"82x10_r1", 82, 10, "1"},
                 {"169x1_r3", 169, 1, "3"},
                 {"100x2_r5", 100, 2, "5"},
                 {"2x100_r3", 2, 100, "3"}};
    for (const auto& c : cases) {
        QImage black = WhiteImage(c.width, c.height);
        // With every pixel black, a count of 0 can come only from the grid and not from the
        // picture.
        black.fill(Qt::black);
        open(writeBitmap(QString::fromLatin1(c.name) + ".bmp", black));
        setFields(c.resolution, "300", "1", "3");
        process();
        EXPECT_EQ(paneLines(), QStringList({"G21", "G90", "G92 X0 Y0 Z10", "G1 Z11", ";Искр: 0"}))
            << c.name;
        const QImage drawn = preview().picture().image;
        // Only the rectangle of this picture is checked, since the preview is larger. ASSERT stops
        // at the first wrong pixel instead of reporting hundreds.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(RgbAt(drawn, x, y), 0x008000u) << c.name << " at " << x << "," << y;
        EXPECT_TRUE(m_reporter.texts.isEmpty()) << c.name;
    }
}

TEST_F(RunTest, ThePreviewKeepsItsFirstSizeAndWhatARunDoesNotCover) {
    open(writeBitmap(QStringLiteral("board.bmp"), Board(240)));
    setFields("8", "300", "400", "3");
    process();
    // A QImage copy shares its pixels until one side is written to, so later drawing in the
    // preview leaves this one as it was.
    const QImage first = preview().picture().image;

    // A preview made anew from the window's size would now come out larger than 431 by 446.
    m_form->resize(m_form->width() + 120, m_form->height() + 80);
    QApplication::processEvents();
    open(writeBitmap(QStringLiteral("white.bmp"), WhiteImage(100, 100)));
    process();
    const QImage second = preview().picture().image;
    ASSERT_EQ(second.size(), QSize(431, 446)) << "made at the first run, never remade";
    QImage expected = first;
    // The white board burns nothing and turns only its own 100 by 100 corner green. Outside that,
    // the first run's drawing of the 240 by 240 board must still be there. The temporary painter
    // ends with this statement, before the images are compared.
    QPainter(&expected).fillRect(QRect(0, 0, 100, 100), QColor(0, 128, 0));  // a white board
    EXPECT_EQ(second, expected);
}

TEST_F(RunTest, TheRunShowsItsLinesAndPreviewAtItsPauses) {
    open(writeLargeBoard());
    setFields("20", "300", "400", "3");
    QStringList atPause;
    QRgb previewCorner = 0;
    // Stays -1 if there is no override cursor at the pause, which matches no cursor shape.
    int cursorAtPause = -1;
    ASSERT_TRUE(processActingAtAPause([&] {
        atPause = paneLines();
        previewCorner = preview().picture().image.pixel(0, 0);
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursorAtPause = cursor ? cursor->shape() : -1;
    }));
    // Only the four header lines are compared; how many burn lines have arrived by the first pause
    // is left open.
    EXPECT_EQ(atPause.mid(0, 4), (QStringList{"G21", "G90", "G92 X0 Y0 Z10", "G1 Z11"}));
    // The mask drops the alpha byte. The corner of the board is white, so green is the colour
    // expected there.
    EXPECT_EQ(previewCorner & 0xFFFFFFu, 0x008000u);
    EXPECT_EQ(cursorAtPause, Qt::BusyCursor) << "busy, yet taking commands";
    // Every override set by the run must be taken back, or the busy cursor would remain.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(RunTest, ASecondProcessDuringARunIsRefused) {
    const QString board = writeLargeBoard();
    open(board);
    setFields("20", "300", "400", "3");
    // The inner process() comes from the timer while the outer one is still on the stack. Had it
    // started a run, the pane would hold lines that the command line's program does not.
    ASSERT_TRUE(processActingAtAPause([&] { process(); }));
    EXPECT_EQ(paneLines(), cliProgram(board));
    EXPECT_FALSE(m_form->isProcessing());
}

TEST_F(RunTest, PicturesOpenedOrPaintedDuringARunDoNotDisturbIt) {
    const QString board = writeLargeBoard();
    open(board);
    setFields("20", "300", "400", "3");
    const QString other = writeBitmap(QStringLiteral("other.bmp"), WhiteImage(80, 80));
    // Three bytes are less than a bitmap's file header, so reading fails. The one message expected
    // below comes from this file.
    const QString broken = writeFile(QStringLiteral("broken.bmp"), "BM?");
    ASSERT_TRUE(processActingAtAPause([&] {
        open(broken);
        open(other);
        // Comes after the white picture is opened, so the black square lands on that picture and
        // not on the board being burnt. The click at 20, 20 fills 15 to 24 in both directions.
        clickSource({20, 20});
    }));
    EXPECT_EQ(paneLines(), cliProgram(board));
    EXPECT_EQ(m_reporter.texts, QStringList{"Stream read error."});
    QImage painted = WhiteImage(80, 80);
    QPainter(&painted).fillRect(QRect(15, 15, 10, 10), Qt::black);
    EXPECT_EQ(source().picture().image, painted);
}

TEST_F(RunTest, ClosingDuringARunSavesThenClosesWhenTheRunReturns) {
    const QString board = writeLargeBoard();
    open(board);
    setFields("20", "300", "400", "3");
    // Starts as true so that the check below fails unless close() really returned false.
    bool closed = true;
    PrefFields saved;
    ASSERT_TRUE(processActingAtAPause([&] {
        closed = m_form->close();
        // Read during the pause, which shows that the settings are written by the close request
        // itself and not only when the run ends.
        saved = LoadPrefs(prefPath());
        child<QLineEdit>("Edit_Spot").setText("999");  // after the save: not saved
    }));
    EXPECT_FALSE(closed) << "the window stays while the run goes on";
    EXPECT_EQ(saved.resolution, "20");
    EXPECT_EQ(saved.burn, "300");
    EXPECT_EQ(saved.spot, "400");
    EXPECT_EQ(paneLines(), cliProgram(board)) << "the run finished";
    EXPECT_FALSE(m_form->isVisible()) << "closed once the run returned";
    // The field has said 999 since the pause, so 400 shows that the later, actual closing did not
    // write the settings again.
    EXPECT_EQ(LoadPrefs(prefPath()).spot, "400");
    EXPECT_TRUE(m_reporter.texts.isEmpty());
}

TEST_F(RunTest, AFailedRunIsShownOnceAndTheWindowGoesOn) {
    const QString board = writeBitmap(QStringLiteral("board.bmp"), Board(240));
    open(board);
    setFields("100000", "300", "400", "3");  // a map of about 10^11 points
    process();
    EXPECT_EQ(m_reporter.texts, QStringList{"Out of memory."});
    // The header was written before memory ran out and stays in the pane. There is no line with
    // the count, because the run did not get that far.
    EXPECT_EQ(paneLines(), (QStringList{"G21", "G90", "G92 X0 Y0 Z10", "G1 Z11"}));
    EXPECT_FALSE(m_form->isProcessing());

    setFields("8", "300", "400", "3");
    process();
    // Equality with the whole program also shows that the header left by the failed run was
    // removed first.
    EXPECT_EQ(paneLines(), CliProgram({"--resolution", "8", "--burn", "300", "--spot", "400",
                                       "--density", "3", board}));
    // Still the one message from the first run; the second added none.
    EXPECT_EQ(m_reporter.texts.size(), 1);
}

}  // namespace
}  // namespace sparkburn::test
