// Regression goldens of sparkburn-cli: every output of each case of tests/data/goldens.txt (the
// program, standard error, the exit status, the pictures asked for) against the files beside it,
// rewritten only by tools/update_goldens.sh. A case runs in a folder of its own holding a copy of
// its picture, so nothing is ever written into tests/data; a message that names a file by its
// absolute path has "<dir>" for that folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <sstream>
#include <string>
#include <vector>

#include "clirun.h"
#include "coreapplication.h"

namespace sparkburn {
namespace {

const QString kData = QStringLiteral(SPARKBURN_SOURCE_DIR "/tests/data/");

// One line of the manifest: a name, a picture in tests/data and the options. An option argument
// "@FILE" is an output file: the run writes FILE in its folder, and it is compared with
// tests/data/<name>-FILE, a picture (.png) by its pixels, anything else byte for byte.
struct GoldenCase {
    QString name;
    QString picture;
    QStringList options;
    QStringList files;  // the FILEs
};

std::vector<GoldenCase> ReadManifest() {
    std::vector<GoldenCase> cases;
    QFile manifest(kData + "goldens.txt");
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) return cases;
    QTextStream lines(&manifest);
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        QStringList words = line.split(' ', Qt::SkipEmptyParts);
        GoldenCase c;
        c.name = words.takeFirst();
        c.picture = words.isEmpty() ? QString() : words.takeFirst();
        for (const QString& word : words) {
            if (word.startsWith('@')) c.files << word.mid(1);
            c.options << (word.startsWith('@') ? word.mid(1) : word);
        }
        cases.push_back(c);
    }
    return cases;
}

std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString()
                      << " (tools/update_goldens.sh writes it)";
        return {};
    }
    return file.readAll().toStdString();
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The first differing lines of two texts, as "-expected" and "+actual", for a failure message.
std::string DiffOf(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> want = LinesOf(expected);
    const std::vector<std::string> got = LinesOf(actual);
    std::size_t first = 0;
    while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
    std::ostringstream diff;
    diff << "first difference at line " << first + 1 << " (" << want.size() << " lines expected, "
         << got.size() << " written)\n";
    for (std::size_t i = first; i < first + 6; ++i) {
        const bool both = i < want.size() && i < got.size();
        if (both && want[i] == got[i]) {
            diff << " " << want[i] << "\n";
            continue;
        }
        if (i < want.size()) diff << "-" << want[i] << "\n";
        if (i < got.size()) diff << "+" << got[i] << "\n";
    }
    return diff.str();
}

// A whole text against its golden; on failure the diff alone, not two whole programs.
void ExpectSameText(const char* what, const std::string& expected, const std::string& actual) {
    EXPECT_TRUE(actual == expected)
        << what << " differs from its golden: " << DiffOf(expected, actual);
}

// Where two pictures differ, pixel by pixel in one format: empty when they are the same.
std::string PixelDiffOf(const QString& expectedPath, const QString& actualPath) {
    const QImage expected = QImage(expectedPath).convertToFormat(QImage::Format_ARGB32);
    const QImage actual = QImage(actualPath).convertToFormat(QImage::Format_ARGB32);
    if (expected.isNull()) return "cannot read " + expectedPath.toStdString();
    if (actual.isNull()) return "the run wrote no picture " + actualPath.toStdString();
    std::ostringstream diff;
    if (expected.size() != actual.size()) {
        diff << expected.width() << " x " << expected.height() << " pixels expected, "
             << actual.width() << " x " << actual.height() << " written";
        return diff.str();
    }
    long long differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            const QRgb got = actual.pixel(x, y);
            if (want == got) continue;
            if (differing++ == 0)
                diff << "first at (" << x << ", " << y << "): expected #" << std::hex << want
                     << ", written #" << got << std::dec << "; ";
        }
    }
    if (differing == 0) return {};
    diff << differing << " pixels differ";
    return diff.str();
}

class Goldens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_home = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    void TearDown() override { QDir::setCurrent(m_home); }

    void check(const GoldenCase& c) {
        SCOPED_TRACE(c.name.toStdString());
        if (!c.picture.isEmpty() && QFile::exists(kData + c.picture)) {
            ASSERT_TRUE(QFile::copy(kData + c.picture, c.picture));
        }
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunCommandLine(QStringList(c.options) << c.picture, out, err);

        const std::string expectedStatus = ReadBytes(kData + c.name + ".status");
        EXPECT_EQ(std::to_string(status) + "\n", expectedStatus) << err.str();
        const std::string program = ReadBytes(kData + c.name + ".nc");
        ExpectSameText("the program", program, out.str());
        const std::string summary = ReadBytes(kData + c.name + ".stderr");
        const std::string messages =
            QString::fromStdString(err.str()).replace(QDir::currentPath(), "<dir>").toStdString();
        ExpectSameText("standard error", summary, messages);
        for (const QString& file : c.files) {
            SCOPED_TRACE(file.toStdString());
            const QString expected = kData + c.name + "-" + file;
            if (file.endsWith(".png")) {
                EXPECT_EQ(PixelDiffOf(expected, file), "");
                continue;
            }
            EXPECT_TRUE(QFile::exists(file)) << "the run wrote no " << file.toStdString();
            ExpectSameText("the file", ReadBytes(expected),
                           QFile::exists(file) ? ReadBytes(file) : "");
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_home;
};

TEST_F(Goldens, EveryOutputOfEveryCase) {
    const std::vector<GoldenCase> cases = ReadManifest();
    ASSERT_FALSE(cases.empty()) << "goldens.txt is missing or names no case";
    for (const GoldenCase& c : cases) {
        check(c);
        // The next case starts in an empty folder.
        for (const QString& name : QDir::current().entryList(QDir::Files | QDir::Hidden))
            QFile::remove(name);
    }
}

}  // namespace
}  // namespace sparkburn
