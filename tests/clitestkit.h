#pragma once
// What the command line's tests share: a run of RunCommandLine in-process with its status and
// both streams, a temporary folder per test, the program of tests/data/two_sparks.bmp, and
// small helpers for files and lines.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "clirun.h"
#include "coreapplication.h"

namespace sparkburn::test {

inline const QString kData = QStringLiteral(SPARKBURN_SOURCE_DIR "/tests/data/");

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The first differing lines of two programs, as "-expected" and "+actual", for a failure
// message.
inline std::string DiffOf(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> want = LinesOf(expected);
    const std::vector<std::string> got = LinesOf(actual);
    std::size_t first = 0;
    while (first < want.size() && first < got.size() && want[first] == got[first]) {
        ++first;
    }
    std::ostringstream diff;
    diff << "first difference at line " << first + 1 << " (" << want.size() << " lines expected, "
         << got.size() << " written)\n";
    for (std::size_t i = first; i < first + 6; ++i) {
        if (i < want.size()) diff << "-" << want[i] << "\n";
        if (i < got.size()) diff << "+" << got[i] << "\n";
    }
    return diff.str();
}

// The line of a summary that starts with `start`, or "".
inline std::string LineStarting(const std::string& text, const std::string& start) {
    for (const std::string& line : LinesOf(text))
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

inline std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll().toStdString();
}

inline void WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    CliResult run(const QStringList& arguments) {
        std::ostringstream out;
        std::ostringstream err;
        CliResult result;
        result.status = RunCommandLine(arguments, out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    QString temp(const QString& name) const { return m_dir.filePath(name); }

    // After a failed commit of a preview and a program over earlier files: the failure names
    // `failing`, both files keep their bytes and no temporary is left.
    void expectEarlierFilesKept(const std::string& message, const QString& failing, int error) {
        EXPECT_EQ(message, "Cannot create file \"" + temp(failing).toStdString() + "\". " +
                               std::strerror(error));
        EXPECT_EQ(ReadBytes(temp("p.png")), "earlier preview");
        EXPECT_EQ(ReadBytes(temp("out.nc")), "earlier program");
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"out.nc", "p.png"}));
    }

    QTemporaryDir m_dir;
};

// Resolution 10 over a 12 x 12 picture: GridHeight 5, sparks only at map[3][0] and map[4][0].
inline const std::string kTwoSparks =
    "G21\r\n"
    "G90\r\n"
    "G92 X0 Y0 Z10\r\n"
    "G1 Z11\r\n"
    "G1 X0.30 Y0.50 F4800\r\n"
    "G1 Z10.000 F100\r\n"
    "G1 Z10.500 F100\r\n"
    "G1 X0.40 Y0.50 F4800\r\n"
    "G1 Z9.999 F100\r\n"
    "G1 Z10.499 F100\r\n"
    ";Искр: 2\r\n";

}  // namespace sparkburn::test
