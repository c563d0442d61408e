#pragma once
// What the window tests share: the application object, an error reporter and a file chooser
// that stand in for the modal box and the dialog, a window made with them over a temporary
// folder, and small picture files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "clirun.h"
#include "errorreporter.h"
#include "filechooser.h"
#include "pictureview.h"
#include "programmemo.h"
#include "tform1.h"

namespace sparkburn::test {

class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { m_application = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[12] = "window_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// gtest owns the environment.
inline ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class RecordingReporter final : public ErrorReporter {
public:
    void report(const QString& text) override { texts.append(text); }
    QStringList texts;
};

// Answers the next dialog with `next`; nullopt is a cancelled dialog.
class ScriptedChooser final : public FileChooser {
public:
    std::optional<QString> chooseFile() override { return next; }
    std::optional<QString> next;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // With the window closed and deleted, no top-level widget may be left: a dialog or box
    // that a test leaves behind, shown or hidden, fails that test.
    void TearDown() override {
        m_form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets())
            ADD_FAILURE() << "a top-level " << widget->metaObject()->className() << " \""
                          << widget->objectName().toStdString() << "\" is left";
    }

    // A shown window at its designed size, its settings in the temporary folder.
    TForm1& makeForm() {
        m_form = std::make_unique<TForm1>(FormServices{prefPath(), &m_reporter, &m_chooser});
        m_form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        return *m_form;
    }

    template <class Widget>
    Widget& child(const char* name) const {
        auto* widget = m_form->findChild<Widget*>(QString::fromLatin1(name));
        if (!widget) throw std::runtime_error(std::string("no component ") + name);
        return *widget;
    }

    PictureView& source() const { return child<PictureView>("Image1"); }
    PictureView& preview() const { return child<PictureView>("Image2"); }
    ProgramMemo& memo() const { return child<ProgramMemo>("Memo1"); }

    QString prefPath() const { return m_folder.filePath(QStringLiteral("pref.ini")); }

    QString writeFile(const QString& name, const QByteArray& bytes) const {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A 24-bit bitmap file of `image`.
    QString writeBitmap(const QString& name, const QImage& image) const {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    // Opens `path` through the menu command, as the operator does.
    void open(const QString& path) {
        m_chooser.next = path;
        trigger("Action_Open_Image");
    }

    void trigger(const char* actionName) { child<QAction>(actionName).trigger(); }

    // A click on the source view at `at` (view coordinates), the pointer moved there first.
    void clickSource(QPoint at) {
        QWidget& view = child<QWidget>("Image1");
        QCursor::setPos(view.mapToGlobal(at));
        QTest::mouseClick(&view, Qt::LeftButton, {}, at);
    }

    // The window takes keys as the operator's: it must be the active window.
    void activate() {
        QApplication::setActiveWindow(m_form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }

    // The pane's lines; every line, the last included, ends with a line break.
    QStringList paneLines() const {
        QStringList lines = child<ProgramMemo>("Memo1").toPlainText().split(u'\n');
        EXPECT_TRUE(lines.constLast().isEmpty()) << "the last line has no line break";
        lines.removeLast();
        return lines;
    }

    QTemporaryDir m_folder;
    RecordingReporter m_reporter;
    ScriptedChooser m_chooser;
    std::unique_ptr<TForm1> m_form;
};

inline QImage WhiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The program sparkburn-cli prints for `arguments`, as lines; each must end with CR LF.
inline QStringList CliProgram(const QStringList& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCommandLine(arguments, out, err), kExitOk) << err.str();
    QStringList lines = QString::fromStdString(out.str()).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.constLast().isEmpty()) << "the last line has no CR LF";
    lines.removeLast();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(u'\n')) << "a line break without CR";
    return lines;
}

// The colour of a pixel as 0xRRGGBB.
inline unsigned RgbAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

}  // namespace sparkburn::test

// Readable failures for Qt's types.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* out) { *out << s.width() << "x" << s.height(); }
inline void PrintTo(const QPoint& p, std::ostream* out) {
    *out << "(" << p.x() << "," << p.y() << ")";
}
QT_END_NAMESPACE
