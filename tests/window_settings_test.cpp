// pref.ini through the window: loaded into three fields at start, saved at every close, and
// a save that fails keeps the window open.

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <csignal>

#include "preffile.h"
#include "terminationclose.h"
#include "testfolders.h"
#include "window_testkit.h"

namespace sparkburn::test {
namespace {

class SettingsTest : public WindowTest {
protected:
    QStringList fieldTexts() const {
        return {child<QLineEdit>("Edit_resolution").text(), child<QLineEdit>("Edit_burn").text(),
                child<QLineEdit>("Edit_Spot").text(), child<QLineEdit>("Edit_Density").text()};
    }
};

TEST_F(SettingsTest, StartFillsResolutionSpotAndBurnFromTheFile) {
    // Windows-1251: "[Искрение]", "РАЗРЕШЕНИЕ = 12", "пятно=abc", "подгорание=-5"
    writeFile(QStringLiteral("pref.ini"),
              QByteArray("[\xC8\xF1\xEA\xF0\xE5\xED\xE8\xE5]\r\n"
                         "\xD0\xC0\xC7\xD0\xC5\xD8\xC5\xCD\xC8\xC5 = 12\r\n"
                         "\xEF\xFF\xF2\xED\xEE=abc\r\n"
                         "\xEF\xEE\xE4\xE3\xEE\xF0\xE0\xED\xE8\xE5=-5\r\n"));
    makeForm();
    EXPECT_EQ(fieldTexts(), (QStringList{"12", "-5", "abc", "3"}));
    EXPECT_TRUE(m_reporter.texts.isEmpty());

    // Texts are validated only by the run: abc is no number, so the spot is 600 from then on.
    trigger("Action_Make");
    EXPECT_EQ(fieldTexts(), (QStringList{"12", "-5", "600", "3"}));
}

TEST_F(SettingsTest, ClosingSavesThreeFieldsAndNotTheDensity) {
    makeForm();
    EXPECT_EQ(fieldTexts(), (QStringList{"10", "300", "400", "3"})) << "defaults without a file";
    child<QLineEdit>("Edit_resolution").setText("7");
    child<QLineEdit>("Edit_burn").setText("250");
    child<QLineEdit>("Edit_Spot").setText("600");
    child<QLineEdit>("Edit_Density").setText("5");
    EXPECT_TRUE(m_form->close());
    const PrefFields saved = LoadPrefs(prefPath());
    EXPECT_EQ(saved.resolution, "7");
    EXPECT_EQ(saved.burn, "250");
    EXPECT_EQ(saved.spot, "600");

    makeForm();  // the next start
    EXPECT_EQ(fieldTexts(), (QStringList{"7", "250", "600", "3"}));
    EXPECT_TRUE(m_reporter.texts.isEmpty());
}

// Installed where the user cannot write, the program keeps its settings in the user's folder,
// and the window closes.
TEST_F(SettingsTest, UnwritableProgramFolderPutsTheSettingsInTheUserFolder) {
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("bin")));
    const QString bin = m_folder.filePath(QStringLiteral("bin"));
    const QString user = m_folder.filePath(QStringLiteral("config/sparkburn"));
    const sparkburn::testing::UnwritableFolder unwritable(QFile::encodeName(bin).toStdString());
    if (!unwritable.made()) GTEST_SKIP() << unwritable.whyNot();
    const QString path = PrefPathIn(bin, user);
    ASSERT_EQ(path, user + "/pref.ini");
    m_form = std::make_unique<TForm1>(FormServices{path, &m_reporter, &m_chooser});
    m_form->show();
    child<QLineEdit>("Edit_Spot").setText("250");
    EXPECT_TRUE(m_form->close());
    EXPECT_TRUE(m_reporter.texts.isEmpty()) << m_reporter.texts.join('\n').toStdString();
    EXPECT_EQ(LoadPrefs(path).spot, "250");
}

// No free space: the close is abandoned with the system's reason, the old file kept whole.
TEST_F(SettingsTest, AFullDiskKeepsTheWindowOpenAndTheOldFile) {
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("disk")));
    const QString disk = m_folder.filePath(QStringLiteral("disk"));
    const sparkburn::testing::SmallFileSystem small(QFile::encodeName(disk).toStdString(),
                                                    64 << 10);
    if (!small.mounted()) GTEST_SKIP() << small.whyNot();
    const QString path = disk + QStringLiteral("/pref.ini");
    const QByteArray old("[\xE8\xF1\xEA\xF0\xE5\xED\xE8\xE5]\r\n\xEF\xFF\xF2\xED\xEE=250\r\n\r\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    ASSERT_TRUE(small.fill("filler"));
    m_form = std::make_unique<TForm1>(FormServices{path, &m_reporter, &m_chooser});
    m_form->show();
    EXPECT_FALSE(m_form->close());
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(m_reporter.texts,
              QStringList{"Cannot create file \"" + path + "\". No space left on device."});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
}

TEST_F(SettingsTest, AnUnwritableFileKeepsTheWindowOpenAtEveryAttempt) {
    // The settings' folder is a file: nothing can be created there, not even by root.
    writeFile(QStringLiteral("notafolder"), "x");
    const QString path = m_folder.filePath(QStringLiteral("notafolder/pref.ini"));
    m_form = std::make_unique<TForm1>(FormServices{path, &m_reporter, &m_chooser});
    m_form->show();
    ASSERT_TRUE(m_reporter.texts.isEmpty()) << "a missing file is no error at start";

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(m_form->close());
        EXPECT_TRUE(m_form->isVisible());
        ASSERT_EQ(m_reporter.texts.size(), attempt);
        EXPECT_TRUE(
            m_reporter.texts.constLast().startsWith("Cannot create file \"" + path + "\". "))
            << m_reporter.texts.constLast().toStdString();
    }
}

TEST_F(SettingsTest, AnUnreadableFileLeavesTheDesignedTextsAndBlocksTheClose) {
    // A folder in the file's place opens as nothing readable.
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("pref.ini")));
    makeForm();
    EXPECT_EQ(fieldTexts(), (QStringList{"7", "300", "600", "3"}));
    ASSERT_EQ(m_reporter.texts.size(), 1);
    EXPECT_TRUE(m_reporter.texts[0].startsWith("Cannot open file \"" + prefPath() + "\". "))
        << m_reporter.texts[0].toStdString();

    EXPECT_FALSE(m_form->close());
    EXPECT_TRUE(m_form->isVisible());
    ASSERT_EQ(m_reporter.texts.size(), 2);
    EXPECT_TRUE(m_reporter.texts[1].startsWith("Cannot open file \"" + prefPath() + "\". "));
}

// SIGTERM (a session ending) and SIGHUP close the window as a close request does, so the
// settings are saved; one that the program was started with ignored, as under nohup, stays so.
TEST_F(SettingsTest, TerminationClosesAndSavesAsACloseDoes) {
    struct Case {
        const char* name;
        int signal;
        bool ignored;
    };
    const Case cases[] = {
        {"sigterm", SIGTERM, false},
        {"sighup", SIGHUP, false},
        {"sighup_under_nohup", SIGHUP, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(prefPath());
        struct sigaction earlier {};
        if (c.ignored) signal(c.signal, SIG_IGN);
        makeForm();
        auto* closer = new TerminationClose(*m_form);
        child<QLineEdit>("Edit_Spot").setText("250");
        ASSERT_EQ(raise(c.signal), 0);
        if (!c.ignored) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !m_form->isVisible(); }, 10000));
            EXPECT_EQ(LoadPrefs(prefPath()).spot, "250");
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(m_form->isVisible());
            EXPECT_FALSE(QFile::exists(prefPath()));
        }
        EXPECT_TRUE(m_reporter.texts.isEmpty()) << m_reporter.texts.join('\n').toStdString();
        delete closer;  // the earlier actions back, before the next row
        if (c.ignored) signal(c.signal, SIG_DFL);
        sigaction(c.signal, nullptr, &earlier);
        EXPECT_EQ(earlier.sa_handler, SIG_DFL);
        m_form.reset();
    }
}

}  // namespace
}  // namespace sparkburn::test
