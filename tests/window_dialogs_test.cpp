// The two real modal windows, each closed from a timer: the open-picture dialog and the error
// message box. Afterwards no window may be left open.

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "window_testkit.h"

namespace sparkburn::test {
namespace {

// Calls `act` with the modal window once it is open (so a dialog that never opens fails the
// test instead of blocking it); closing it is up to `act`.
void WhenModalOpens(std::function<void(QWidget&)> act, int triesLeft = 500) {
    // The timer fires inside the event loop that the modal window itself runs, which is why this
    // works while the caller is blocked. Each miss starts a new 10 ms timer with one try less, so
    // 500 tries give up after roughly 5 seconds. The lambda is mutable because the callback is
    // moved on to the next attempt.
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            act(*modal);
        } else {
            ASSERT_GT(triesLeft, 0) << "no modal window opened";
            WhenModalOpens(std::move(act), triesLeft - 1);
        }
    });
}

using DialogsTest = WindowTest;

TEST_F(DialogsTest, OpenDialogOffersTheFiveFiltersWithAPreviewAndRemembersTheLastOne) {
    const QString bitmap = writeBitmap(QStringLiteral("board.bmp"), WhiteImage(20, 10));
    PictureFileChooser dialogs(nullptr);

    QStringList filters;
    QString firstFilter, title;
    QStringList allPatterns;
    bool oneFile = false, previewShown = false;
    // Must be armed before chooseFile(), which blocks until the dialog closes. The lambda writes
    // to the locals by reference, so they hold results only once that call has returned.
    WhenModalOpens([&](QWidget& modal) {
        auto& dialog = dynamic_cast<QFileDialog&>(modal);
        filters = dialog.nameFilters();
        firstFilter = dialog.selectedNameFilter();
        title = dialog.windowTitle();
        oneFile = dialog.fileMode() == QFileDialog::ExistingFile;
        dialog.selectNameFilter(filters[0]);
        // selectNameFilter() changes the filter without emitting filterSelected, so the signal is
        // sent by hand for whatever listens to it.
        emit dialog.filterSelected(filters[0]);  // as the operator's choice in the list
        // The file model belongs to Qt's own widget dialog; a native one would have no such child
        // to find.
        allPatterns = dialog.findChild<QFileSystemModel*>()->nameFilters();
        emit dialog.currentChanged(bitmap);
        auto* preview = dialog.findChild<QLabel*>(QStringLiteral("PicturePreview"));
        // A missing label leaves the flag false, so the test fails on the expectation instead of
        // dereferencing null.
        previewShown = preview && !preview->pixmap().isNull();
        dialog.selectFile(bitmap);
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(&dialog, "accept");  // the Open button's slot
    });
    EXPECT_EQ(dialogs.chooseFile(), std::optional<QString>(bitmap));
    EXPECT_EQ(filters,
              (QStringList{"All (*.bmp;*.ico;*.emf;*.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
                           "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}));
    EXPECT_EQ(firstFilter, "Bitmaps (*.bmp)");
    EXPECT_EQ(title, "Open") << "no title of its own: the toolkit's default";
    EXPECT_TRUE(oneFile);
    EXPECT_EQ(allPatterns, (QStringList{"*.bmp", "*.ico", "*.emf", "*.wmf"}));
    EXPECT_TRUE(previewShown);

    QString secondFilter;
    // The same chooser object is used again: its first dialog began on "Bitmaps", and this one
    // must begin on the "All" entry picked there.
    WhenModalOpens([&](QWidget& modal) {
        auto& dialog = dynamic_cast<QFileDialog&>(modal);
        secondFilter = dialog.selectedNameFilter();
        QMetaObject::invokeMethod(&dialog, "reject");
    });
    EXPECT_EQ(dialogs.chooseFile(), std::nullopt) << "a cancelled dialog gives no file";
    EXPECT_EQ(secondFilter, "All (*.bmp;*.ico;*.emf;*.wmf)");
}

TEST_F(DialogsTest, MessageBoxShowsTheTextWithTheErrorIconAndOk) {
    MessageBoxReporter boxes(nullptr);
    QString text, title;
    // Starts at a value other than the expected one, so a box that was never inspected cannot
    // pass.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    WhenModalOpens([&](QWidget& modal) {
        auto& box = dynamic_cast<QMessageBox&>(modal);
        text = box.text();
        title = box.windowTitle();
        icon = box.icon();
        buttons = box.standardButtons();
        // The click ends the box's event loop and lets RunReported() return.
        box.button(QMessageBox::Ok)->click();
    });
    const bool ok = RunReported(boxes, [] { throw std::runtime_error("Stream read error"); });
    EXPECT_FALSE(ok);
    // The exception text has no full stop; the box must show it with one added.
    EXPECT_EQ(text, "Stream read error.");
    EXPECT_EQ(title, "window_dialogs_test");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

}  // namespace
}  // namespace sparkburn::test
