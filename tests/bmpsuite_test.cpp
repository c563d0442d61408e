// The decoder over BMP Suite: good files show the reference picture, questionable and bad ones
// are refused or read soundly, and what a file leaves undefined comes out white.
// The suite lives outside the project; where it is absent (a user's machine) the tests skip.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bitmapimage.h"
#include "bmpdecoder.h"
#include "picture.h"
#include "picturefile.h"

namespace sparkburn {
namespace {

namespace fs = std::filesystem;

// Test rows print as their name, in test output and in ctest's list.
template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const fs::path kSuite = SPARKBURN_BMPSUITE_DIR;
constexpr std::uint32_t kWhite = 0xFFFFFF;

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QImage DecodeFile(const std::string& name) {
    const std::vector<std::uint8_t> bytes = ReadBytes(kSuite / name);
    if (bytes.empty()) throw std::runtime_error("cannot read " + name);
    return DecodeBitmap(bytes.data(), bytes.size());
}

std::uint32_t RgbAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Counts the pixels where `accept(reference, actual)` fails and describes the first one.
template <typename Accept>
::testing::AssertionResult AllPixels(const QImage& reference, const QImage& actual, Accept accept) {
    if (reference.size() != actual.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height();
    int bad = 0;
    std::ostringstream first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const std::uint32_t want = RgbAt(reference, x, y);
            const std::uint32_t got = RgbAt(actual, x, y);
            if (accept(want, got)) continue;
            if (bad++ == 0)
                first << "(" << x << "," << y << ") reference " << std::hex << want << " got "
                      << got;
        }
    }
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " pixels wrong, first " << first.str();
}

bool SameRgb(std::uint32_t want, std::uint32_t got) { return want == got; }

// Where the true picture is black the file must be black too: palettes and 16 bpp may turn
// near-black into black, never the reverse.
bool KeepsBlack(std::uint32_t want, std::uint32_t got) { return want != 0 || got == 0; }

// An n-bit channel written by rounding c * (2^n - 1) / 255, read back by bit replication.
std::uint32_t RoundTrip(std::uint32_t c, int bits) {
    const std::uint32_t top = (1u << bits) - 1;
    const auto v = std::uint32_t(std::lround(c * double(top) / 255.0));
    std::uint32_t out = 0;
    for (int pos = 8 - bits; pos > -bits; pos -= bits) out |= pos >= 0 ? v << pos : v >> -pos;
    return out & 0xFF;
}

template <int R, int G, int B>
bool RoundTripped(std::uint32_t want, std::uint32_t got) {
    const std::uint32_t expected = RoundTrip(want >> 16, R) << 16 |
                                   RoundTrip((want >> 8) & 0xFF, G) << 8 |
                                   RoundTrip(want & 0xFF, B);
    return expected == got;
}

class BmpSuite : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(kSuite / "g"))
            GTEST_SKIP() << "BMP Suite not found at " << kSuite
                         << " (it is not part of the project)";
    }
};

// --- g/: good files ---

enum class Compare {
    Exact,       // the same RGB as the reference everywhere
    KeepsBlack,  // quantised palette: black wherever the reference is black
    Rgb555,      // 16 bpp 5-5-5, replicated, against the 24-bit picture
    Rgb565,      // 16 bpp 5-6-5
    TopLeftOf,   // a narrower and lower crop: every row padding remainder
    Recoloured,  // the same shapes, each colour swapped for another
    OtherSize,   // the same drawing squeezed to another size: only read
};

struct GoodCase {
    const char* name;
    const char* reference;
    Compare compare;
};

const GoodCase kGoodCases[] = {
    {"rgb24pal", "rgb24", Compare::Exact},       {"rgb32", "rgb24", Compare::Exact},
    {"rgb32bf", "rgb24", Compare::Exact},        {"rgb32bfdef", "rgb24", Compare::Exact},
    {"pal8", "rgb24", Compare::KeepsBlack},      {"pal8gs", "rgb24", Compare::KeepsBlack},
    {"pal4", "rgb24", Compare::KeepsBlack},      {"pal4gs", "rgb24", Compare::KeepsBlack},
    {"pal8-0", "pal8", Compare::Exact},          {"pal8os2", "pal8", Compare::Exact},
    {"pal8rle", "pal8", Compare::Exact},         {"pal8topdown", "pal8", Compare::Exact},
    {"pal8v4", "pal8", Compare::Exact},          {"pal8v5", "pal8", Compare::Exact},
    {"pal4rle", "pal4", Compare::Exact},         {"rgb16", "rgb24", Compare::Rgb555},
    {"rgb16bfdef", "rgb24", Compare::Rgb555},    {"rgb16-565", "rgb24", Compare::Rgb565},
    {"rgb16-565pal", "rgb24", Compare::Rgb565},  {"rgb16", "rgb24", Compare::KeepsBlack},
    {"rgb16-565", "rgb24", Compare::KeepsBlack}, {"pal8w124", "pal8", Compare::TopLeftOf},
    {"pal8w125", "pal8", Compare::TopLeftOf},    {"pal8w126", "pal8", Compare::TopLeftOf},
    {"pal1wb", "pal1", Compare::Exact},          {"pal1bg", "pal1", Compare::Recoloured},
    {"pal8nonsquare", "", Compare::OtherSize},
};

class GoodFile : public BmpSuite, public ::testing::WithParamInterface<GoodCase> {};

// The same shapes with each colour swapped for another, two colours never merged, and black
// only where the reference is black.
::testing::AssertionResult Recoloured(const QImage& reference, const QImage& image) {
    std::map<std::uint32_t, std::uint32_t> colourOf;
    std::set<std::uint32_t> used;
    return AllPixels(reference, image, [&](std::uint32_t want, std::uint32_t got) {
        const auto [at, fresh] = colourOf.emplace(want, got);
        if (fresh && !used.insert(got).second) return false;
        return at->second == got && (got != 0 || want == 0);
    });
}

TEST_P(GoodFile, ShowsTheReferencePicture) {
    const GoodCase& c = GetParam();
    const QImage image = DecodeFile(std::string("g/") + c.name + ".bmp");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    if (c.compare == Compare::OtherSize)
        GTEST_SKIP() << "read; a picture squeezed to another size has no reference to compare with";
    QImage reference = DecodeFile(std::string("g/") + c.reference + ".bmp");
    switch (c.compare) {
        case Compare::Exact:
            EXPECT_TRUE(AllPixels(reference, image, SameRgb));
            break;
        case Compare::TopLeftOf:
            reference = reference.copy(QRect(QPoint(0, 0), image.size()));
            EXPECT_TRUE(AllPixels(reference, image, SameRgb));
            break;
        case Compare::KeepsBlack:
            EXPECT_TRUE(AllPixels(reference, image, KeepsBlack));
            break;
        case Compare::Rgb555:
            EXPECT_TRUE(AllPixels(reference, image, RoundTripped<5, 5, 5>));
            break;
        case Compare::Rgb565:
            EXPECT_TRUE(AllPixels(reference, image, RoundTripped<5, 6, 5>));
            break;
        case Compare::Recoloured:
            EXPECT_TRUE(Recoloured(reference, image));
            break;
        case Compare::OtherSize:
            break;
    }
}

std::string GoodName(const ::testing::TestParamInfo<GoodCase>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    const char* kinds[] = {"Exact",     "KeepsBlack", "Rgb555",   "Rgb565",
                           "TopLeftOf", "Recoloured", "OtherSize"};
    return name + "_" + kinds[int(info.param.compare)];
}

INSTANTIATE_TEST_SUITE_P(G, GoodFile, ::testing::ValuesIn(kGoodCases), GoodName);

TEST_F(BmpSuite, EveryGoodFileIsInTheTable) {
    std::set<std::string> listed;
    for (const GoodCase& c : kGoodCases) {
        listed.insert(std::string(c.name) + ".bmp");
        if (*c.reference) listed.insert(std::string(c.reference) + ".bmp");
    }
    for (const auto& entry : fs::directory_iterator(kSuite / "g"))
        EXPECT_TRUE(listed.count(entry.path().filename().string()))
            << entry.path().filename() << " has no row in kGoodCases";
}

// --- q/ and b/: questionable and bad files ---

enum class Outcome { Read, Rejected };

struct OddCase {
    const char* file;
    Outcome outcome;
};

// Our choice for each file; the reasons are in the comment at the top of bmpdecoder.cpp.
const OddCase kOddCases[] = {
    {"q/pal1huffmsb", Outcome::Rejected},
    {"q/pal1p1", Outcome::Read},
    {"q/pal2", Outcome::Read},
    {"q/pal2color", Outcome::Read},
    {"q/pal4rlecut", Outcome::Read},
    {"q/pal4rletrns", Outcome::Read},
    {"q/pal8offs", Outcome::Read},
    {"q/pal8os2-hs", Outcome::Read},
    {"q/pal8os2-sz", Outcome::Read},
    {"q/pal8os2sp", Outcome::Read},
    {"q/pal8os2v2-16", Outcome::Read},
    {"q/pal8os2v2-40sz", Outcome::Read},
    {"q/pal8os2v2-sz", Outcome::Read},
    {"q/pal8os2v2", Outcome::Read},
    {"q/pal8oversizepal", Outcome::Read},
    {"q/pal8rlecut", Outcome::Read},
    {"q/pal8rletrns", Outcome::Read},
    {"q/rgb16-231", Outcome::Read},
    {"q/rgb16-3103", Outcome::Read},
    {"q/rgb16faketrns", Outcome::Read},
    {"q/rgb24jpeg", Outcome::Rejected},
    {"q/rgb24largepal", Outcome::Read},
    {"q/rgb24png", Outcome::Rejected},
    {"q/rgb24rle24", Outcome::Rejected},
    {"q/rgb32-111110", Outcome::Read},
    {"q/rgb32-7187", Outcome::Read},
    {"q/rgb32-xbgr", Outcome::Read},
    {"q/rgb32fakealpha", Outcome::Read},
    {"q/rgb32h52", Outcome::Read},
    {"q/rgba16-1924", Outcome::Read},
    {"q/rgba16-4444", Outcome::Read},
    {"q/rgba16-5551", Outcome::Read},
    {"q/rgba32-1", Outcome::Read},
    {"q/rgba32-1010102", Outcome::Read},
    {"q/rgba32-2", Outcome::Read},
    {"q/rgba32-61754", Outcome::Read},
    {"q/rgba32-81284", Outcome::Read},
    {"q/rgba32abf", Outcome::Read},
    {"q/rgba32h56", Outcome::Read},
    {"q/rgba64", Outcome::Rejected},
    {"b/badbitcount", Outcome::Rejected},
    {"b/badbitssize", Outcome::Read},
    {"b/baddens1", Outcome::Read},
    {"b/baddens2", Outcome::Read},
    {"b/badfilesize", Outcome::Read},
    {"b/badheadersize", Outcome::Rejected},
    {"b/badpalettesize", Outcome::Rejected},
    {"b/badplanes", Outcome::Rejected},
    {"b/badrle", Outcome::Rejected},
    {"b/badrle4", Outcome::Rejected},
    {"b/badrle4bis", Outcome::Rejected},
    {"b/badrle4ter", Outcome::Rejected},
    {"b/badrlebis", Outcome::Rejected},
    {"b/badrleter", Outcome::Rejected},
    {"b/badwidth", Outcome::Rejected},
    {"b/pal8badindex", Outcome::Read},
    {"b/reallybig", Outcome::Rejected},
    {"b/rgb16-880", Outcome::Read},
    {"b/rletopdown", Outcome::Rejected},
    {"b/shortfile", Outcome::Rejected},
};

TEST_F(BmpSuite, QuestionableAndBadFilesAreReadOrRefused) {
    for (const OddCase& c : kOddCases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::uint8_t> bytes = ReadBytes(kSuite / (std::string(c.file) + ".bmp"));
        ASSERT_FALSE(bytes.empty());
        if (c.outcome == Outcome::Rejected) {
            try {
                DecodeBitmap(bytes.data(), bytes.size());
                ADD_FAILURE() << "read, expected to be refused";
            } catch (const PictureFileError& e) {
                EXPECT_STREQ(e.what(), "Bitmap image is not valid");
            }
            continue;
        }
        const QImage image = DecodeBitmap(bytes.data(), bytes.size());
        EXPECT_EQ(image.size(), QSize(127, 64));
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
    }
}

TEST_F(BmpSuite, EveryOddFileIsInTheTable) {
    std::set<std::string> listed;
    for (const OddCase& c : kOddCases) listed.insert(std::string(c.file) + ".bmp");
    for (const char* dir : {"q", "b"}) {
        for (const auto& entry : fs::directory_iterator(kSuite / dir)) {
            const std::string file = std::string(dir) + "/" + entry.path().filename().string();
            EXPECT_TRUE(listed.count(file)) << file << " has no row in kOddCases";
        }
    }
}

// Files that skip pixels (deltas), stop early, carry a short palette or index beyond it: every
// pixel is the full picture's or white, never black or anything else.
struct GapCase {
    const char* file;
    const char* reference;
    bool differs;  // some left-out pixels are not white in the reference (else they all are)
};

const GapCase kGapCases[] = {
    {"q/pal4rlecut", "g/pal4", true},    {"q/pal8rlecut", "g/pal8", true},
    {"q/pal4rletrns", "g/pal4", false},  {"q/pal8rletrns", "g/pal8", false},
    {"q/pal8os2sp", "g/pal8os2", false}, {"b/pal8badindex", "g/pal8", true},
};

TEST_F(BmpSuite, PixelsAFileLeavesOutAreWhite) {
    for (const GapCase& c : kGapCases) {
        SCOPED_TRACE(c.file);
        const QImage image = DecodeFile(std::string(c.file) + ".bmp");
        const QImage reference = DecodeFile(std::string(c.reference) + ".bmp");
        EXPECT_TRUE(AllPixels(reference, image, [](std::uint32_t want, std::uint32_t got) {
            return got == want || got == kWhite;
        }));
        EXPECT_EQ(!AllPixels(reference, image, SameRgb), c.differs);
    }
}

// The outcome of decoding, as one text: the picture's size and pixels, or the message.
std::string OutcomeOf(const std::function<QImage()>& decode) {
    try {
        const QImage image = decode();
        return std::to_string(image.width()) + "x" + std::to_string(image.height()) + " " +
               std::to_string(image.isNull() ? 0
                                             : qHashBits(image.constBits(), image.sizeInBytes()));
    } catch (const std::exception& e) {
        return e.what();
    }
}

// A file read only as far as its headers place the picture decodes as the whole file does.
TEST_F(BmpSuite, ReadingAsFarAsTheHeadersSayChangesNothing) {
    int files = 0;
    for (const char* dir : {"g", "q", "b"}) {
        for (const auto& entry : fs::directory_iterator(kSuite / dir)) {
            const std::vector<std::uint8_t> bytes = ReadBytes(entry.path());
            const QString path = QString::fromStdString(entry.path().string());
            EXPECT_EQ(OutcomeOf([&] { return LoadPictureFile(path).image; }),
                      OutcomeOf([&] { return DecodeBitmap(bytes.data(), bytes.size()); }))
                << entry.path();
            ++files;
        }
    }
    EXPECT_GT(files, 50);  // the suite's three folders were there
}

}  // namespace
}  // namespace sparkburn
