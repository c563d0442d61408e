// Loading picture files: the kind by extension, every failure's operator message, and the
// icons and metafiles that load but cannot be processed.

#include "picturefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "metafile.h"
#include "picturepainting.h"
#include "planepicture.h"

namespace sparkburn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of v, low byte first, as all three file formats built here store
// numbers: 0x0300 becomes 00 03. Higher bits are dropped, so a caller may pass a wider sum.
void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// Low half first, which with Put16 gives the four bytes in little-endian order: 0x10000 becomes 00
// 00 01 00.
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites four bytes where they stand and never grows the vector, so at + 3 must lie inside it;
// operator[] does not check this.
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

// 2 x 1, 24 bits: black then red, the row padded to 8 bytes.
Bytes TinyBitmap() {
    // The file is 62 bytes long: a file header of 14, an info header of 40 and one row of 8. The
    // pixels therefore start at byte 54, an offset the RLE8 case further down relies on.
    Bytes b{'B', 'M'};
    Put32(b, 14 + 40 + 8);
    Put32(b, 0);
    Put32(b, 14 + 40);
    Put32(b, 40);
    Put32(b, 2);  // width
    Put32(b, 1);  // height, bottom-up
    Put16(b, 1);
    Put16(b, 24);
    for (int i = 0; i < 6; ++i) Put32(b, 0);  // BI_RGB, sizes, resolutions, colours
    // Pixels are stored blue, green, red, so 0xFF in the sixth byte makes the second pixel red.
    // Two pixels take 6 bytes, and the last two zeros fill the row to a multiple of four.
    for (std::uint8_t v : {0, 0, 0, 0, 0, 0xFF, 0, 0}) b.push_back(v);
    return b;
}

// ENHMETAHEADER (88 bytes) and an EMR_EOF; frame 0..2540 x 0..1270 hundredths of a mm (1 x 0.5
// inch).
Bytes MinimalEmf() {
    Bytes b;
    Put32(b, 1);                                                 // EMR_HEADER
    Put32(b, 88);                                                // nSize
    // The bounds include their last pixel, so 0..95 by 0..47 is 96 x 48, the same size the frame
    // gives at 96 pixels per inch.
    for (std::uint32_t v : {0u, 0u, 95u, 47u}) Put32(b, v);      // rclBounds, pixels
    // The frame starts at byte 24, which puts its right edge, 2540, at byte 32. The placeholder
    // size tests overwrite that value.
    for (std::uint32_t v : {0u, 0u, 2540u, 1270u}) Put32(b, v);  // rclFrame, 0.01 mm
    // The signature stands at byte 40. The fields before and after it have fixed places too, so
    // inserting one here would make the damage cases hit the wrong bytes.
    Put32(b, 0x464D4520);                                        // " EMF"
    Put32(b, 0x10000);                                           // nVersion
    // The length, 108, is at byte 48 and the record count, 2, at byte 52. Both must agree with
    // what follows: the damaged cases put 112 and 3 there and expect a refusal.
    Put32(b, 88 + 20);                                           // nBytes
    Put32(b, 2);                                                 // nRecords
    Put16(b, 1);                                                 // nHandles
    Put16(b, 0);
    for (int i = 0; i < 3; ++i) Put32(b, 0);                         // description, palette
    for (std::uint32_t v : {1920u, 1080u, 508u, 286u}) Put32(b, v);  // device pixels, mm
    // This record starts at byte 88 with its type, 14, followed at byte 92 by its size, 20. A size
    // of 24 there would reach byte 112, past the end of the 108-byte file.
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put32(b, v);    // EMR_EOF
    return b;
}

// METAHEADER of 9 words and a META_EOF record of 3 words.
Bytes PlainWmf() {
    Bytes b;
    Put16(b, 1);       // in memory
    Put16(b, 9);       // header words
    Put16(b, 0x0300);  // version
    // The size at byte 6 counts 16-bit words, not bytes: 12 words are the 24 bytes built here. A
    // value of 13 claims more than the file holds.
    Put32(b, 9 + 3);   // size in words
    Put16(b, 0);       // objects
    Put32(b, 3);       // largest record
    Put16(b, 0);
    // The closing record begins at byte 18 with its size in words, and its function number follows
    // at byte 22. A size of 0 would never move a reader on to a next record.
    Put32(b, 3);
    Put16(b, 0x0000);  // META_EOF
    return b;
}

// The Aldus placeable header (bounding box 1440 x 720 at 1440 units per inch) before PlainWmf.
Bytes PlaceableWmf() {
    Bytes b;
    Put32(b, 0x9AC6CDD7);
    Put16(b, 0);
    // Left, top, right and bottom, 16 bits each from byte 6, so the right edge is at byte 10. 1440
    // units at 1440 per inch is one inch, or 96 pixels, and 720 is 48.
    for (std::uint32_t v : {0u, 0u, 1440u, 720u}) Put16(b, v);
    Put16(b, 1440);
    Put32(b, 0);
    std::uint32_t checksum = 0;
    // The checksum is the XOR of the ten words before it. The two 1440s cancel out, leaving 0xCDD7
    // ^ 0x9AC6 ^ 0x02D0 = 0x55C1. It covers only this header, so damage to the body after byte 22
    // leaves it valid.
    for (std::size_t i = 0; i < 20; i += 2) checksum ^= b[i] | (b[i + 1] << 8);
    Put16(b, checksum);
    const Bytes body = PlainWmf();
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Also lengthens: a size beyond the end appends zero bytes, which is how the "trailing bytes" case
// turns a 108-byte metafile into one of 200.
Bytes Cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

// Works on its own copy, so one good file, such as the icon, can serve several cases. The callback
// must take a reference for its change to last.
Bytes Damaged(Bytes b, const std::function<void(Bytes&)>& damage) {
    damage(b);
    return b;
}

// Gives each test a temporary folder of its own, so file names may repeat between tests. The
// helpers put files there and turn a load into a string that can be compared.
class PictureFileTest : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString write(const QString& name, const Bytes& bytes) const {
        // The file is closed when this object goes out of scope, so the bytes are on disk before a
        // caller loads the returned path. EXPECT is used because ASSERT cannot return from a
        // function that has a result.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path(name);
    }

    QString writeIcon(const QString& name) const {
        // Width and height differ, so a loader that swapped them would be noticed.
        QImage image(32, 8, QImage::Format_ARGB32);
        image.fill(0xFF2040C0u);
        QImageWriter writer(path(name), "ico");
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path(name);
    }

    // Returns the message of a PictureFileError, or a fixed text when the file loads, so success
    // and failure go through the same comparison. Any other exception type escapes and fails the
    // test.
    static std::string failureOf(const QString& file) {
        try {
            LoadPictureFile(file);
        } catch (const PictureFileError& e) {
            return e.what();
        }
        return "(loaded)";
    }

    // Deletes the folder with everything in it when the fixture is destroyed.
    QTemporaryDir m_dir;
};

Bytes ReadAll(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// The extension runs from the last dot of the file's own name, so board.bmp.Gz gives .Gz and a dot
// in a folder's name does not count. No dot and a final dot both give an empty extension, shown as
// "(.)".
TEST_F(PictureFileTest, UnknownExtensionIsNamedAsTyped) {
    const struct {
        const char* name;
        const char* file;
        const char* message;
    } cases[] = {
        {"upper case", "board.PNG", "Unknown picture file extension (.PNG)"},
        {"last dot only", "board.bmp.Gz", "Unknown picture file extension (.Gz)"},
        {"no dot", "board", "Unknown picture file extension (.)"},
        {"ends in a dot", "board.", "Unknown picture file extension (.)"},
        {"dot in the folder only", "boards.bmp/board", "Unknown picture file extension (.)"},
        {"near miss", "board.bm", "Unknown picture file extension (.bm)"},
    };
    // the extension is judged before the file is looked at: none of these exist
    for (const auto& c : cases) EXPECT_EQ(failureOf(path(c.file)), c.message) << c.name;
}

TEST_F(PictureFileTest, CannotOpenQuotesTheAbsolutePathAndTheReason) {
    // The folder needs a known picture extension, or the load would stop at the extension and
    // never try to open it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.bmp"));
    const std::string base = QDir(m_dir.path()).absolutePath().toStdString();
    EXPECT_EQ(failureOf(path("missing.bmp")),
              "Cannot open file \"" + base + "/missing.bmp\". No such file or directory");
    EXPECT_EQ(failureOf(path("folder.bmp")),
              "Cannot open file \"" + base + "/folder.bmp\". Is a directory");

    // a relative name is reported with the folder it was looked for in
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    // The message is kept and compared later, so the working folder, which the whole process
    // shares, is restored before any check.
    const std::string relative = failureOf("missing.ico");
    QDir::setCurrent(saved);
    EXPECT_EQ(relative, "Cannot open file \"" + base + "/missing.ico\". No such file or directory");
}

TEST_F(PictureFileTest, DamagedFilesGiveTheirKindsMessage) {
    const Bytes icon = ReadAll(writeIcon("good.ico"));
    // An icon file starts with a 6-byte header and a 16-byte entry per image. More than 22 bytes
    // means image data follows, so the cut and damaged copies below differ from a real icon.
    ASSERT_GT(icon.size(), 22u);
    // Each row breaks one rule and leaves the rest valid, so a refusal points to that check. The
    // extension picks the loader and with it the message: the same bitmap bytes fail as an icon
    // under .ico and as a metafile under .wmf.
    const struct {
        const char* name;
        const char* file;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"bitmap shorter than its file header",
         "short.bmp",
         {'B', 'M', 0, 0, 0},
         "Stream read error"},
        {"bitmap without BM", "plain.bmp", Bytes(64, 0x41), "Bitmap image is not valid"},
        {"empty icon", "empty.ico", {}, "Icon image is not valid"},
        {"icon cut short", "cut.ico", Cut(icon, icon.size() / 2), "Icon image is not valid"},
        {"cursor, not an icon", "cursor.ico", Damaged(icon, [](Bytes& b) { b[2] = 2; }),
         "Icon image is not valid"},
        {"icon of bitmap bytes", "bitmap.ico", TinyBitmap(), "Icon image is not valid"},
        {"empty metafile", "empty.emf", {}, "Metafile is not valid"},
        {"EMF header cut", "cut.emf", Cut(MinimalEmf(), 60), "Metafile is not valid"},
        {"EMF signature", "sign.emf", Damaged(MinimalEmf(), [](Bytes& b) { b[40] = 'X'; }),
         "Metafile is not valid"},
        {"EMF longer than the file", "long.emf",
         Damaged(MinimalEmf(), [](Bytes& b) { Set32(b, 48, 112); }), "Metafile is not valid"},
        {"EMF record count", "count.emf", Damaged(MinimalEmf(), [](Bytes& b) { Set32(b, 52, 3); }),
         "Metafile is not valid"},
        {"EMF header size", "hsize.emf", Damaged(MinimalEmf(), [](Bytes& b) { Set32(b, 4, 80); }),
         "Metafile is not valid"},
        {"EMF without EOF", "noeof.emf", Damaged(MinimalEmf(), [](Bytes& b) { Set32(b, 88, 70); }),
         "Metafile is not valid"},
        {"EMF record past the end", "rec.emf",
         Damaged(MinimalEmf(), [](Bytes& b) { Set32(b, 92, 24); }), "Metafile is not valid"},
        {"WMF checksum", "sum.wmf", Damaged(PlaceableWmf(), [](Bytes& b) { b[20] ^= 1; }),
         "Metafile is not valid"},
        {"placeable WMF body", "body.wmf",
         Damaged(PlaceableWmf(), [](Bytes& b) { Set16(b, 22 + 4, 0x0200); }),
         "Metafile is not valid"},
        {"WMF version", "ver.wmf", Damaged(PlainWmf(), [](Bytes& b) { Set16(b, 4, 0x0200); }),
         "Metafile is not valid"},
        {"WMF header words", "hw.wmf", Damaged(PlainWmf(), [](Bytes& b) { Set16(b, 2, 8); }),
         "Metafile is not valid"},
        {"WMF type", "type.wmf", Damaged(PlainWmf(), [](Bytes& b) { Set16(b, 0, 3); }),
         "Metafile is not valid"},
        {"WMF longer than the file", "long.wmf",
         Damaged(PlainWmf(), [](Bytes& b) { Set32(b, 6, 13); }), "Metafile is not valid"},
        {"WMF without EOF", "noeof.wmf",
         Damaged(PlainWmf(), [](Bytes& b) { Set16(b, 22, 0x0201); }), "Metafile is not valid"},
        {"WMF record of no size", "zero.wmf",
         Damaged(PlainWmf(), [](Bytes& b) { Set32(b, 18, 0); }), "Metafile is not valid"},
        {"bitmap bytes as a metafile", "bitmap.wmf", TinyBitmap(), "Metafile is not valid"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(write(c.file, c.bytes)), c.message) << c.name;
    }
}

TEST_F(PictureFileTest, BitmapLoadsWhateverTheCaseOfItsExtension) {
    for (const char* name : {"board.bmp", "board2.BMP", "board3.Bmp"}) {
        const Picture picture = LoadPictureFile(write(name, TinyBitmap()));
        EXPECT_EQ(picture.kind, PictureKind::Bitmap) << name;
        const PlanePicture source(picture);
        ASSERT_EQ(source.width(), 2) << name;
        ASSERT_EQ(source.height(), 1) << name;
        // The mask removes the alpha byte, so only the colour is compared.
        EXPECT_EQ(picture.image.pixel(0, 0) & 0xFFFFFF, kBlack) << name;
        EXPECT_EQ(picture.image.pixel(1, 0) & 0xFFFFFF, kRed) << name;
        EXPECT_EQ(source.blackRow(0)[0], 1u) << name;
    }
}

TEST_F(PictureFileTest, EmptyBitmapFileIsAnEmptyPicture) {
    // Zero bytes are a case of their own: they load as a null image of kind Bitmap, while the
    // five-byte file in the damaged cases is a read error.
    Picture picture = LoadPictureFile(write("empty.bmp", {}));
    EXPECT_EQ(picture.kind, PictureKind::Bitmap);
    EXPECT_TRUE(picture.image.isNull());
    EXPECT_EQ(PlanePicture(picture).width(), 0);
    PaintSquare(picture, 0, 0);  // a click paints nothing and does not fail
    EXPECT_TRUE(picture.image.isNull());
}

TEST_F(PictureFileTest, IconLoadsForShowingButIsNoBitmap) {
    for (const char* name : {"mark.ico", "mark2.ICO"}) {
        Picture picture = LoadPictureFile(writeIcon(name));
        EXPECT_EQ(picture.kind, PictureKind::Icon) << name;
        EXPECT_EQ(picture.image.size(), QSize(32, 8)) << name;
        EXPECT_EQ(picture.image.pixel(3, 3), 0xFF2040C0u) << name;
        const PlanePicture source(picture);
        // The size can be asked of an icon; it is reading a row or painting that throws.
        EXPECT_EQ(source.width(), 32) << name;
        // Written out instead of EXPECT_THROW because the message is checked as well as the type.
        try {
            source.blackRow(0);
            ADD_FAILURE() << name << ": an icon's pixels were read";
        } catch (const NotABitmapError& e) {
            EXPECT_STREQ(e.what(), "Can only modify an image if it contains a bitmap");
        }
        EXPECT_THROW(PaintSquare(picture, 1, 1), NotABitmapError) << name;
    }
}

TEST_F(PictureFileTest, MetafilesLoadAsPlaceholdersOfTheirSize) {
    // Sizes come from the frame at 96 pixels per inch, rounded to the nearest: 2553 * 96 / 2540 =
    // 96.49 gives 96, and 2554 gives 96.53, so 97. An oversized side is capped without changing
    // the other. A plain WMF has no box to measure and gets a fixed square. An enhanced metafile
    // is recognised by its content even under .wmf.
    const struct {
        const char* name;
        const char* file;
        Bytes bytes;
        QSize size;
    } cases[] = {
        {"enhanced", "board.emf", MinimalEmf(), QSize(96, 48)},
        {"enhanced, upper case", "board2.EMF", MinimalEmf(), QSize(96, 48)},
        {"placeable", "board.wmf", PlaceableWmf(), QSize(96, 48)},
        {"plain", "plain.Wmf", PlainWmf(), QSize(kPlainWmfSide, kPlainWmfSide)},
        {"enhanced under .wmf", "enh.wmf", MinimalEmf(), QSize(96, 48)},
        {"trailing bytes", "tail.emf", Cut(MinimalEmf(), 200), QSize(96, 48)},
        {"frame rounded", "round.emf",
         Damaged(MinimalEmf(), [](Bytes& b) { Set32(b, 32, 2540 + 13); }), QSize(96, 48)},
        {"frame rounded up", "roundup.emf",
         Damaged(MinimalEmf(), [](Bytes& b) { Set32(b, 32, 2540 + 14); }), QSize(97, 48)},
        {"absurd frame", "huge.emf",
         Damaged(MinimalEmf(), [](Bytes& b) { Set32(b, 32, 0x7FFFFFFF); }),
         QSize(kMaxMetafileSide, 48)},
        {"inverted box", "inv.wmf",
         Damaged(PlaceableWmf(),
                 [](Bytes& b) {
                     // Read as a signed 16-bit number this is left of the left edge, 0, so the
                     // width is negative. The whole picture becomes empty, although its height is
                     // still valid.
                     Set16(b, 10, 0xFFF0);  // right -16
                     // The checksum covers the changed edge and must be made again, or the file
                     // would be refused for its checksum before its box mattered.
                     std::uint32_t sum = 0;
                     for (std::size_t i = 0; i < 20; i += 2) sum ^= b[i] | (b[i + 1] << 8);
                     Set16(b, 20, sum);
                 }),
         QSize(0, 0)},
    };
    for (const auto& c : cases) {
        Picture picture = LoadPictureFile(write(c.file, c.bytes));
        EXPECT_EQ(picture.kind, PictureKind::Metafile) << c.name;
        EXPECT_EQ(picture.image.size(), c.size) << c.name;
        // The inverted box gives a null image, which has no centre pixel to look at.
        if (!picture.image.isNull()) {
            EXPECT_EQ(picture.image.pixel(c.size.width() / 2, c.size.height() / 2), 0xFFFFFFFFu)
                << c.name;
        }
        const PlanePicture source(picture);
        // An empty picture has no row 0 to ask for.
        if (source.height() > 0) {
            EXPECT_THROW(source.blackRow(0), NotABitmapError) << c.name;
        }
        // Painting is refused even on the empty metafile, unlike the empty bitmap, where it does
        // nothing: the kind decides, not the size.
        EXPECT_THROW(PaintSquare(picture, 1, 1), NotABitmapError) << c.name;
    }
}

// Bytes this process has read through read(2) and the like so far (/proc/self/io rchar).
std::uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Each line is a name with a colon and a number, so reading pairs walks the whole file.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// A file of `bytes` followed by a hole up to `size` bytes: long, but taking no disk.
QString WriteSparse(const QString& path, const Bytes& bytes, qint64 size) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Growing the file leaves a hole that reads back as zeros, which the RLE8 case depends on.
    EXPECT_TRUE(file.resize(size));
    return path;
}

// A file is read only as far as its headers say its picture needs: whatever follows, up to 6 GB
// here, is never read, and a file that is no picture of its kind stops after its first bytes.
TEST_F(PictureFileTest, ReadsOnlyWhatTheHeadersPlace) {
    // Widened before the shift, since 6 << 30 does not fit in a 32-bit int.
    constexpr qint64 kSixGigabytes = qint64(6) << 30;
    const struct {
        const char* name;
        const char* file;
        Bytes start;
        const char* failure;  // nullptr: loads
    } cases[] = {
        {"not a bitmap", "other.bmp", Bytes(64, 0x41), "Bitmap image is not valid"},
        {"a bitmap and a long tail", "tail.bmp", TinyBitmap(), nullptr},
        {"RLE8 data of row ends that never ends", "rle.bmp",
         Damaged(TinyBitmap(),
                 [](Bytes& b) {
                     // Turns the 24-bit header into an 8-bit one with compression 1, RLE8.
                     // Clearing byte 59, the only nonzero pixel byte, leaves zeros that run on
                     // into the hole. A pair of zeros ends a row in RLE8, so the loader must stop
                     // by the picture's height, as the data never says it is over.
                     b[28] = 8;  // bits
                     Set32(b, 30, 1);
                     b[54 + 5] = 0;
                 }),
         nullptr},
        {"an enhanced metafile and a long tail", "tail.emf", MinimalEmf(), nullptr},
        {"a placeable metafile and a long tail", "tail.wmf", PlaceableWmf(), nullptr},
        {"an icon and a long tail", "tail.ico", ReadAll(writeIcon("good.ico")), nullptr},
        {"not an icon", "other.ico", Bytes(64, 0x41), "Icon image is not valid"},
    };
    for (const auto& c : cases) {
        const QString file = WriteSparse(path(c.file), c.start, kSixGigabytes);
        // Taken after the file is made, so only the load and the reading of the counter itself
        // fall into the difference.
        const std::uint64_t before = BytesReadSoFar();
        EXPECT_EQ(failureOf(file), c.failure ? c.failure : "(loaded)") << c.name;
        // One mebibyte leaves ample room for headers, buffering and the counter's own file, yet is
        // thousands of times less than the tail.
        EXPECT_LT(BytesReadSoFar() - before, std::uint64_t(1) << 20) << c.name;
        // Removed at once, so no two of these long files exist together.
        QFile::remove(file);
    }
}

// Only a regular file is read: a FIFO (which would block until a writer came) and a device
// (/dev/zero, which never ends) are refused at once, with the system's words for it.
TEST_F(PictureFileTest, RefusesFifosAndDevices) {
    const std::string base = QDir(m_dir.path()).absolutePath().toStdString();
    // Nothing ever opens the writing end, so a loader that waited for a writer would hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.bmp")).constData(), 0600), 0);
    // The links give the devices names with picture extensions, so the load gets past that check.
    // The message must quote the link's name, not the device it leads to.
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero.bmp")));
    // Read as a file this device would look empty and give "Icon image is not valid", so the
    // message expected below shows it was refused before reading.
    ASSERT_TRUE(QFile::link("/dev/null", path("null.ico")));
    for (const char* name : {"pipe.bmp", "zero.bmp", "null.ico"}) {
        EXPECT_EQ(failureOf(path(name)),
                  "Cannot open file \"" + base + "/" + name + "\". Invalid argument")
            << name;
    }
}

}  // namespace
}  // namespace sparkburn
