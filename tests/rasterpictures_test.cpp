// The command line's two ways to a picture: a .bmp read without Qt, everything else through the
// pictures module (sparkburn-cli-pictures.so, loaded from where the build puts it). The bitmap
// path must read every file as the module, the window's loading, does: the same pixels or the
// same failure, message and all. And the executable must run without the module until a run
// needs a picture of Qt's.

#include "rasterpictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "bitmapname.h"
#include "clirun.h"
#include "coreapplication.h"
#include "rgb32.h"

namespace sparkburn {
namespace {

// Only what follows the last dot of the last path part counts: dir.bmp/x and x.bmp.ico are no
// bitmaps, while a bare .bmp is one.
TEST(BitmapName, IsTheExtensionBmpInAnyCaseOfAscii) {
    const struct {
        const char* name;
        bool bitmap;
    } cases[] = {
        {"board.bmp", true},
        {"BOARD.BMP", true},
        {"dir/x.Bmp", true},
        {".bmp", true},
        {"dir.ico/x.bmp", true},
        {"x.ico", false},
        {"x.emf", false},
        {"x.bmpx", false},
        {"x.bm", false},
        {"x", false},
        {"", false},
        {"dir.bmp/x", false},
        {"x.bmp/", false},
        {"x.bmp.ico", false},
        {"x.b\xc3\x8dp", false},
        {"x.\xff\xfe\xfd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsBitmapName(c.name), c.bitmap) << c.name;
}

// What a load gave: the picture's size and rows, or the failure's type and message.
struct Outcome {
    // When the load throws, the size and rows keep their defaults, so two failures are equal when
    // type and message are.
    bool failed = false;
    std::string failure;
    int width = 0;
    int height = 0;
    // False leaves words empty, so pictures that are no bitmaps compare by size alone.
    bool bitmap = false;
    std::vector<std::uint64_t> words;

    bool operator==(const Outcome&) const = default;
};

// Turns either way of loading into a value; an exception becomes data, so a file both refuse is
// compared like one both read.
Outcome OutcomeOf(const std::function<PlanePicture()>& load) {
    Outcome outcome;
    try {
        const PlanePicture picture = load();
        outcome.width = picture.width();
        outcome.height = picture.height();
        outcome.bitmap = picture.isBitmap();
        const std::size_t words = BlackPlane::wordsPerRow(picture.width());
        // Whole 64-bit words are copied, so any bits past the width in a row's last word are
        // compared too. A picture of height 0 adds nothing.
        for (int y = 0; outcome.bitmap && y < picture.height(); ++y)
            outcome.words.insert(outcome.words.end(), picture.blackRow(y),
                                 picture.blackRow(y) + words);
    } catch (const std::exception& e) {
        outcome.failed = true;
        // e refers to a polymorphic object, so typeid names the class actually thrown, and equal
        // texts from different classes stay unequal.
        outcome.failure = typeid(e).name() + std::string(": ") + e.what();
    }
    return outcome;
}

class BitmapPathTest : public ::testing::Test {
protected:
    // filePath only joins the name to the folder and keeps . and .. as they are, which the cases
    // with such parts rely on.
    std::string temp(const std::string& name) const {
        return QFile::encodeName(m_dir.filePath(QFile::decodeName(name.c_str()))).toStdString();
    }
    // The file is closed, and so flushed, when the helper returns, before a loader opens it.
    void write(const std::string& name, const QByteArray& bytes) const {
        QFile file(QFile::decodeName(temp(name).c_str()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QTemporaryDir m_dir;
};

TEST_F(BitmapPathTest, ReadsEveryFileAsTheModuleDoes) {
    QFile board(QStringLiteral(SPARKBURN_SOURCE_DIR "/tests/data/pads.bmp"));
    ASSERT_TRUE(board.open(QIODevice::ReadOnly));
    const QByteArray pads = board.readAll();
    write("pads.bmp", pads);
    write("cut.bmp", pads.left(pads.size() / 2));
    write("empty.bmp", {});
    write("short.BMP", "BM");
    write(
        "not\xff"
        "utf8.bmp",
        pads);
    ASSERT_EQ(mkdir(temp("folder.bmp").c_str(), 0700), 0);
    // Nobody writes to this pipe, so a plain blocking open for reading would never return; both
    // loaders have to refuse it instead.
    ASSERT_EQ(mkfifo(temp("fifo.bmp").c_str(), 0600), 0);
    write("closed.bmp", pads);
    // Root may read a file whatever its mode, so the table expects this one to load only when the
    // effective user is root.
    ASSERT_EQ(chmod(temp("closed.bmp").c_str(), 0), 0);
    const std::string data = SPARKBURN_SOURCE_DIR "/tests/data/";
    // The last two rows go into a folder and back out: folder.bmp exists, missing does not.
    // Shortened as text, the last name leads to the damaged cut.bmp, while the system would stop
    // at missing, so equal messages show that both loaders resolve it alike.
    const struct {
        std::string name;
        bool loads;
    } cases[] = {
        {data + "two_sparks.bmp", true},
        {data + "pcb_small.bmp", true},
        {data + "all_black.bmp", true},
        {temp("pads.bmp"), true},
        {temp("cut.bmp"), false},
        {temp("empty.bmp"), true},  // the empty picture
        {temp("short.BMP"), false},
        {temp("not\xff"
              "utf8.bmp"),
         true},
        {temp("folder.bmp"), false},
        {temp("fifo.bmp"), false},
        {temp("closed.bmp"), geteuid() == 0},
        {temp("missing.bmp"), false},
        {temp("folder.bmp/../pads.bmp"), true},
        {temp("./missing/../cut.bmp"), false},
    };
    // the module's load, which is the window's, against the command line's own
    RasterPictures& module = LoadRasterPictures();
    // The loads column is needed beside the comparison: two loaders that both failed on a good
    // file would still be equal.
    for (const auto& c : cases) {
        ASSERT_TRUE(IsBitmapName(c.name)) << c.name;
        const Outcome own = OutcomeOf([&] { return LoadBitmapNamed(c.name); });
        const Outcome qt = OutcomeOf([&] { return module.load(c.name, false).source; });
        EXPECT_EQ(!own.failed, c.loads) << c.name << ": " << own.failure;
        EXPECT_TRUE(own == qt) << c.name << "\n  own: " << own.failure << "\n  Qt:  " << qt.failure;
    }
    // a relative name, which both make absolute against the working folder
    const std::string here = QDir::currentPath().toStdString();
    // The working folder belongs to the whole process, so it is put back below for later tests.
    // The checks in between are EXPECTs, which do not return early.
    ASSERT_EQ(chdir(temp("folder.bmp").c_str()), 0);
    for (const char* name : {"../pads.bmp", "./../missing.bmp", "x/../../cut.bmp"}) {
        const Outcome own = OutcomeOf([&] { return LoadBitmapNamed(name); });
        const Outcome qt = OutcomeOf([&] { return module.load(name, false).source; });
        EXPECT_TRUE(own == qt) << name << "\n  own: " << own.failure << "\n  Qt:  " << qt.failure;
    }
    ASSERT_EQ(chdir(here.c_str()), 0);
    // the reasons as the system gives them, not the same text by chance
    EXPECT_NE(OutcomeOf([&] {
                  return LoadBitmapNamed(temp("fifo.bmp"));
              }).failure.find("Invalid argument"),
              std::string::npos);
}

TEST(RasterPicturesTest, WhitePictureTakesPaintAndBecomesItsPng) {
    const auto picture = LoadRasterPictures().white(3, 2);
    const PixelRows rows = picture->rows();
    // The stride counts pixels, not bytes, so stride + 2 is the third pixel of the second row,
    // looked for below at x = 2, y = 1.
    rows.first[rows.stride + 2] = Rgb32(0x123456);
    const std::string png = picture->png();
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                     static_cast<int>(png.size()), "PNG"));
    ASSERT_EQ(decoded.size(), QSize(3, 2));
    // Each other pixel must still be white, so paint in a wrong place shows up twice. The mask
    // drops the alpha byte.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(decoded.pixel(x, y) & 0xFFFFFFu, x == 2 && y == 1 ? 0x123456u : 0xFFFFFFu)
                << x << ", " << y;
}

TEST(RasterPicturesTest, ColoursOnlyOfABitmap) {
    const std::string data = SPARKBURN_SOURCE_DIR "/tests/data/";
    const LoadedPicture bitmap = LoadRasterPictures().load(data + "two_sparks.bmp", true);
    ASSERT_TRUE(bitmap.colours);
    const QImage reference(QString::fromStdString(data + "two_sparks.bmp"));
    for (int y = 0; y < bitmap.source.height(); ++y)
        for (int x = 0; x < bitmap.source.width(); ++x)
            ASSERT_EQ(
                bitmap.colours->rows()
                        .first[std::size_t(y) * bitmap.colours->rows().stride + std::size_t(x)] &
                    0xFFFFFFu,
                reference.pixel(x, y) & 0xFFFFFFu);
    // Colours are asked for here too, yet the icon yields none, so a caller has to test colours
    // before using it.
    const LoadedPicture icon = LoadRasterPictures().load(data + "icon.ico", true);
    EXPECT_FALSE(icon.source.isBitmap());
    EXPECT_FALSE(icon.colours);
}

// The executable alone in a folder, without its module: what needs no picture of Qt's runs,
// what does says why it cannot.
TEST(RasterPicturesTest, ExecutableRunsWithoutTheModuleUntilAPictureNeedsIt) {
    QTemporaryDir dir;
    const QString alone = dir.filePath("bin/sparkburn-cli");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
    // QFile::copy makes no folders, hence the mkpath above; it carries the permissions over, so
    // the copy can be started.
    ASSERT_TRUE(QFile::copy(QStringLiteral(SPARKBURN_CLI_EXECUTABLE), alone));
    const QString board = QStringLiteral(SPARKBURN_SOURCE_DIR "/tests/data/pads.bmp");
    // A .bmp is read and its program written without the module. The two options that write a PNG,
    // and the icon as input, need it and end with kExitSoftware.
    const struct {
        QStringList arguments;
        int status;
    } cases[] = {
        {{"--version"}, kExitOk},
        {{board}, kExitOk},
        {{"--output", dir.filePath("out.nc"), board}, kExitOk},
        {{"--preview", dir.filePath("p.png"), board}, kExitSoftware},
        {{"--uncovered", dir.filePath("u.png"), board}, kExitSoftware},
        {{QStringLiteral(SPARKBURN_SOURCE_DIR "/tests/data/icon.ico")}, kExitSoftware},
    };
    for (const auto& c : cases) {
        QProcess process;
        process.start(alone, c.arguments);
        // This is false as well when the program could not start; the limit is 60 seconds. The
        // exit code is read only once the process has ended.
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitCode(), c.status) << c.arguments.join(' ').toStdString() << err;
        if (c.status == kExitSoftware) {
            EXPECT_NE(err.find("unexpected failure: cannot load " +
                               dir.filePath("bin").toStdString() + "/"),
                      std::string::npos)
                << err;
        }
    }
    // The preview run that failed must not leave a file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(dir.filePath("p.png")));
}

}  // namespace
}  // namespace sparkburn
