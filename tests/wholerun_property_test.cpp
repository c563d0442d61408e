// Whole runs of sparkburn-cli against the plain-way baseline (tests/reference/) over thousands
// of random small bitmaps, in every pixel form our decoder reads, with random field texts:
// parsable or not, hexadecimal, negative, blank. The bitmap is written here byte by byte, and the
// baseline is given the picture it was made from, so the decoder is checked along with the run.
// Program and summary must be the same bytes, and the preview the same pixels wherever the
// baseline's plain disc drawing is quick enough.
//
// Seeded and reproducible: SPARKBURN_WHOLERUN_SEED (default below), SPARKBURN_WHOLERUN_CASES
// (default 3000) and SPARKBURN_WHOLERUN_CASE=<n> to run case n alone; a failure prints its case,
// and SPARKBURN_WHOLERUN_VERBOSE=1 prints every case before it runs (for one that crashes).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "baseline.h"
#include "clirun.h"
#include "coreapplication.h"
#include "littleendian.h"
#include "plainmachinetime.h"
#include "plainztravel.h"

namespace sparkburn {
namespace {

using Random = std::mt19937_64;

constexpr std::uint64_t kDefaultSeed = 20261222;
constexpr long kDefaultCases = 3000;
constexpr long long kPreviewBudget = 4000000;  // pixel tests of the baseline's discs per case

long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

int Uniform(Random& random, int low, int high) {  // low..high
    return std::uniform_int_distribution<int>(low, high)(random);
}
bool Chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }

// --- the picture: a class per pixel, which the bitmap forms turn into their own codes ---

enum Shade : std::uint8_t { kBlackShade, kWhiteShade, kNearBlack };  // near black: RGB(0,0,1)+

struct Shades {
    int width = 0;
    int height = 0;
    std::vector<Shade> pixels;  // row-major, top row first
    Shade at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Shades RandomShades(Random& random) {
    Shades s;
    const int longSide = Chance(random, 0.3) ? Uniform(random, 1, 300) : Uniform(random, 1, 120);
    switch (Uniform(random, 0, 3)) {
        case 0:  // a strip one or two pixels across
            s.width = Uniform(random, 1, 2);
            s.height = longSide;
            break;
        case 1:
            s.width = longSide;
            s.height = Uniform(random, 1, 2);
            break;
        default:
            s.width = longSide;
            s.height = Chance(random, 0.3) ? Uniform(random, 1, 300) : Uniform(random, 1, 120);
    }
    s.pixels.assign(static_cast<std::size_t>(s.width) * s.height, kWhiteShade);
    const int pattern = Uniform(random, 0, 3);
    if (pattern == 0) {  // all of one shade
        std::fill(s.pixels.begin(), s.pixels.end(), Shade(Uniform(random, 0, 2)));
    } else if (pattern == 1) {  // noise
        const double black = std::uniform_real_distribution<double>(0.5, 1.0)(random);
        for (Shade& p : s.pixels)
            p = Chance(random, black) ? kBlackShade
                                      : (Chance(random, 0.5) ? kWhiteShade : kNearBlack);
    } else {  // black blocks on white, some with specks of another shade
        const int blocks = Uniform(random, 1, 6);
        for (int b = 0; b < blocks; ++b) {
            const int left = Uniform(random, -10, s.width - 1),
                      top = Uniform(random, -10, s.height);
            const int right = left + Uniform(random, 1, s.width + 10);
            const int bottom = top + Uniform(random, 1, s.height + 10);
            for (int y = std::max(top, 0); y < std::min(bottom, s.height); ++y)
                for (int x = std::max(left, 0); x < std::min(right, s.width); ++x)
                    s.pixels[static_cast<std::size_t>(y) * s.width + x] = kBlackShade;
        }
        if (pattern == 3)
            for (Shade& p : s.pixels)
                if (Chance(random, 0.01)) p = Chance(random, 0.5) ? kWhiteShade : kNearBlack;
    }
    return s;
}

QImage TruthOf(const Shades& s) {
    QImage image(s.width, s.height, QImage::Format_RGB32);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const QRgb colours[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000001u};
            image.setPixel(x, y, colours[s.at(x, y)]);
        }
    return image;
}

// --- bitmap files ---

enum class Form { Indexed, Rgb16, Masked16, Rgb24, Rgb32, Masked32, Rle8, Rle4 };

struct Encoding {
    Form form = Form::Rgb24;
    int bits = 24;
    std::uint32_t headerSize = 40;
    bool topDown = false;
    std::string describe() const {
        const char* names[] = {"indexed", "rgb16",    "masked16", "rgb24",
                               "rgb32",   "masked32", "rle8",     "rle4"};
        return std::string(names[static_cast<int>(form)]) + " " + std::to_string(bits) +
               " bpp, header " + std::to_string(headerSize) + (topDown ? ", top-down" : "");
    }
};

Encoding RandomEncoding(Random& random) {
    static const Encoding kForms[] = {
        {Form::Indexed, 1},   {Form::Indexed, 2},   {Form::Indexed, 4}, {Form::Indexed, 8},
        {Form::Rgb16, 16},    {Form::Masked16, 16}, {Form::Rgb24, 24},  {Form::Rgb32, 32},
        {Form::Masked32, 32}, {Form::Rle8, 8},      {Form::Rle4, 4},
    };
    Encoding e = kForms[Uniform(random, 0, std::size(kForms) - 1)];
    const bool masked = e.form == Form::Masked16 || e.form == Form::Masked32;
    const bool rle = e.form == Form::Rle8 || e.form == Form::Rle4;
    const bool coreForm = e.form == Form::Rgb24 || (e.form == Form::Indexed && e.bits != 2);
    const std::uint32_t sizes[] = {40, 108, 124, 12};
    e.headerSize = sizes[Uniform(random, 0, coreForm ? 3 : 2)];
    if (masked && e.headerSize == 40 && Chance(random, 0.5)) e.headerSize = 108;
    e.topDown = !rle && e.headerSize != 12 && Chance(random, 0.3);
    return e;
}

// A palette of 2^bits entries for the shades in use, each shade under one or more indices
// (spare entries are other non-black colours); indicesOf[shade] lists them.
struct Palette {
    std::vector<std::uint32_t> colours;
    std::vector<int> indicesOf[3];
};

Palette RandomPalette(Random& random, int bits) {
    Palette p;
    const int entries = 1 << bits;
    const std::uint32_t shadeColour[] = {0x000000, 0xFFFFFF, 0x000001};
    for (int i = 0; i < entries; ++i) {
        const int shade = i < 3 ? i : Uniform(random, 1, 2);
        p.colours.push_back(i < 3 ? shadeColour[shade]
                                  : std::uint32_t(Uniform(random, 1, 0xFFFFFF)));
        p.indicesOf[shade].push_back(i);
    }
    // shuffle which index holds which entry, keeping the lists in step
    std::vector<int> order(entries);
    for (int i = 0; i < entries; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::uint32_t> shuffled(entries);
    for (int i = 0; i < entries; ++i) shuffled[order[i]] = p.colours[i];
    p.colours = shuffled;
    for (auto& list : p.indicesOf)
        for (int& index : list) index = order[index];
    if (bits == 1 && p.indicesOf[2].empty()) p.indicesOf[2] = p.indicesOf[1];  // no room
    return p;
}

// The shade's code in a 16 or 32 bpp pixel; bits outside the masks are random.
std::uint32_t DirectCode(Random& random, const Encoding& e, Shade shade) {
    std::uint32_t colour = 0, spare = 0;
    switch (e.form) {
        case Form::Rgb16:  // 5-5-5, top bit unused
            colour = shade == kWhiteShade ? 0x7FFF : shade == kNearBlack ? 0x0001 : 0;
            spare = 0x8000;
            break;
        case Form::Masked16:  // 5-6-5
            colour = shade == kWhiteShade ? 0xFFFF : shade == kNearBlack ? 0x0020 : 0;
            break;
        case Form::Rgb32:  // 8-8-8, top byte unused
            colour = shade == kWhiteShade ? 0xFFFFFF : shade == kNearBlack ? 0x000100 : 0;
            spare = 0xFF000000u;
            break;
        default:  // 10-10-10 bit fields, the top two bits unused
            colour = shade == kWhiteShade ? 0x3FFFFFFF : shade == kNearBlack ? 0x00100000 : 0;
            spare = 0xC0000000u;
    }
    return colour | (static_cast<std::uint32_t>(random()) & spare);
}

std::uint32_t MasksOf(const Encoding& e, int channel) {
    static const std::uint32_t m16[] = {0xF800, 0x07E0, 0x001F};
    static const std::uint32_t m32[] = {0x3FF00000, 0x000FFC00, 0x000003FF};
    return e.form == Form::Masked16 ? m16[channel] : m32[channel];
}

int PickIndex(Random& random, const Palette& palette, Shade shade) {
    const auto& list = palette.indicesOf[shade];
    return list[Uniform(random, 0, static_cast<int>(list.size()) - 1)];
}

// One uncompressed row, padded to 4 bytes.
Bytes PlainRow(Random& random, const Shades& s, int y, const Encoding& e, const Palette& palette) {
    Bytes row;
    if (e.form == Form::Indexed) {
        std::uint32_t acc = 0;
        int filled = 0;
        for (int x = 0; x < s.width; ++x) {
            acc = acc << e.bits | std::uint32_t(PickIndex(random, palette, s.at(x, y)));
            if ((filled += e.bits) == 8) {
                row.push_back(std::uint8_t(acc));
                acc = 0;
                filled = 0;
            }
        }
        if (filled) row.push_back(std::uint8_t(acc << (8 - filled)));
    } else if (e.form == Form::Rgb24) {
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t v = s.at(x, y) == kWhiteShade ? 0xFF : 0;
            row.insert(row.end(), {std::uint8_t(s.at(x, y) == kNearBlack ? 1 : v), v, v});
        }
    } else {
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t code = DirectCode(random, e, s.at(x, y));
            if (e.bits == 16)
                Put16(row, code);
            else
                Put32(row, code);
        }
    }
    while (row.size() % 4) row.push_back(std::uint8_t(random()));
    return row;
}

// Row y as RLE: encoded runs of one index (RLE4: one index in both nibbles) and absolute runs,
// the row's white tail left to the end-of-line at random (what RLE leaves out is white).
void AppendRleRow(Random& random, const Shades& s, int y, const Palette& palette, bool nibbles,
                  Bytes& out) {
    int end = s.width;
    if (Chance(random, 0.5))
        while (end > 0 && s.at(end - 1, y) == kWhiteShade) --end;
    for (int x = 0; x < end;) {
        const int count = std::min(Uniform(random, 1, 255), end - x);
        if (count >= 3 && Chance(random, 0.4)) {  // absolute
            out.insert(out.end(), {0, std::uint8_t(count)});
            const std::size_t start = out.size();
            for (int i = 0; i < count; ++i) {
                const auto index = std::uint8_t(PickIndex(random, palette, s.at(x + i, y)));
                if (!nibbles)
                    out.push_back(index);
                else if (i % 2 == 0)
                    out.push_back(std::uint8_t(index << 4));
                else
                    out.back() |= index;
            }
            if ((out.size() - start) % 2) out.push_back(0);
            x += count;
        } else {  // encoded: as many pixels of one shade as follow
            int same = 1;
            while (same < count && s.at(x + same, y) == s.at(x, y)) ++same;
            const int index = PickIndex(random, palette, s.at(x, y));
            out.insert(out.end(), {std::uint8_t(same), std::uint8_t(nibbles ? index * 17 : index)});
            x += same;
        }
    }
    out.insert(out.end(), {0, 0});
}

// RLE rows bottom to top, then the end of the bitmap.
Bytes RleData(Random& random, const Shades& s, const Encoding& e, const Palette& palette) {
    Bytes out;
    for (int y = s.height - 1; y >= 0; --y)
        AppendRleRow(random, s, y, palette, e.form == Form::Rle4, out);
    out.insert(out.end(), {0, 1});
    return out;
}

Bytes BitmapFile(Random& random, const Shades& s, const Encoding& e) {
    const bool indexed = e.form == Form::Indexed || e.form == Form::Rle8 || e.form == Form::Rle4;
    const bool masked = e.form == Form::Masked16 || e.form == Form::Masked32;
    const bool core = e.headerSize == 12;
    const Palette palette = indexed ? RandomPalette(random, e.bits) : Palette{};
    Bytes pixels;
    if (e.form == Form::Rle8 || e.form == Form::Rle4) {
        pixels = RleData(random, s, e, palette);
    } else {
        for (int r = 0; r < s.height; ++r) {
            const Bytes row = PlainRow(random, s, e.topDown ? r : s.height - 1 - r, e, palette);
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    }
    Bytes header;
    Put32(header, e.headerSize);
    if (core) {
        Put16(header, std::uint32_t(s.width));
        Put16(header, std::uint32_t(s.height));
        Put16(header, 1);
        Put16(header, std::uint32_t(e.bits));
    } else {
        Put32(header, std::uint32_t(s.width));
        Put32(header, std::uint32_t(e.topDown ? -s.height : s.height));
        Put16(header, 1);
        Put16(header, std::uint32_t(e.bits));
        const std::uint32_t compression = e.form == Form::Rle8   ? 1
                                          : e.form == Form::Rle4 ? 2
                                          : masked               ? 3
                                                                 : 0;
        Put32(header, compression);
        Put32(header, std::uint32_t(pixels.size()));
        const std::uint32_t perMetre = Chance(random, 0.5) ? 23622 : 0;  // 600 dpi, or none
        Put32(header, perMetre);
        Put32(header, perMetre);
        Put32(header, indexed ? std::uint32_t(palette.colours.size()) : 0);
        Put32(header, 0);
        if (e.headerSize > 40)
            for (int c = 0; c < 3; ++c) Put32(header, masked ? MasksOf(e, c) : 0);
        header.resize(e.headerSize, 0);
    }
    Bytes trailer;  // the masks that follow a 40-byte header
    if (masked && e.headerSize == 40)
        for (int c = 0; c < 3; ++c) Put32(trailer, MasksOf(e, c));
    for (std::uint32_t colour : palette.colours) {
        trailer.insert(trailer.end(), {std::uint8_t(colour), std::uint8_t(colour >> 8),
                                       std::uint8_t(colour >> 16)});
        if (!core) trailer.push_back(0);
    }
    const std::uint32_t offset = 14 + std::uint32_t(header.size() + trailer.size());
    Bytes file = {'B', 'M'};
    Put32(file, offset + std::uint32_t(pixels.size()));
    Put32(file, 0);
    Put32(file, offset);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), trailer.begin(), trailer.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// --- field texts ---

// A number in one of the forms the fields read, or a text that does not parse.
std::string RandomText(Random& random, int low, int high) {
    static const char* const kJunk[] = {
        "",  " ",  "abc",        "12abc",      "7 ",  "\t5", "--3",         "+-3",
        "$", "0x", "2147483648", "$123456789", "1e3", "٣",   "-2147483649", "0x1G"};
    if (Chance(random, 0.12)) return kJunk[Uniform(random, 0, std::size(kJunk) - 1)];
    if (Chance(random, 0.03)) return Chance(random, 0.5) ? "-2147483648" : "$FFFFFFFF";
    const long long value = Uniform(random, low, high);
    const std::string sign = value < 0 ? "-" : (Chance(random, 0.1) ? "+" : "");
    const std::string blanks(Chance(random, 0.15) ? Uniform(random, 1, 3) : 0, ' ');
    const unsigned long long magnitude = value < 0 ? -value : value;
    if (Chance(random, 0.2)) {
        static const char* const kPrefixes[] = {"$", "x", "X", "0x", "0X"};
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, magnitude, 16).ptr;
        std::string hex(digits, end);
        if (Chance(random, 0.5))
            for (char& c : hex) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (Chance(random, 0.2)) hex.insert(0, "00");
        return blanks + sign + kPrefixes[Uniform(random, 0, 4)] + hex;
    }
    return blanks + sign + std::to_string(magnitude);
}

BaselineTexts RandomTexts(Random& random) {
    BaselineTexts t;
    t.resolution = RandomText(random, -5, Chance(random, 0.8) ? 25 : 60);  // keeps grids small
    t.burn = RandomText(random, -100000, 100000);
    t.spot = Chance(random, 0.05) ? "2147483647" : RandomText(random, -50, 2500);
    t.density = RandomText(random, -4, 12);
    return t;
}

// --- the comparison ---

struct Case {
    long index = 0;
    Shades shades;
    Encoding encoding;
    BaselineTexts texts;
    bool lf = false;
    int jobs = 2;  // of the one of its two runs that has several
    std::string describe() const {
        return "case " + std::to_string(index) + ": " + std::to_string(shades.width) + " x " +
               std::to_string(shades.height) + ", " + encoding.describe() + ", --resolution '" +
               texts.resolution + "' --burn '" + texts.burn + "' --spot '" + texts.spot +
               "' --density '" + texts.density + "'" + (lf ? " --lf" : "") + " --jobs " +
               std::to_string(jobs);
    }
};

Case MakeCase(std::uint64_t seed, long index) {
    Random random(seed * 1000003u + static_cast<std::uint64_t>(index));
    Case c;
    c.index = index;
    c.shades = RandomShades(random);
    c.encoding = RandomEncoding(random);
    c.texts = RandomTexts(random);
    c.lf = Chance(random, 0.2);
    static constexpr int kJobs[] = {2, 3, 4, 8};
    c.jobs = kJobs[random() % std::size(kJobs)];
    return c;
}

std::string ClockText(double seconds) {
    const auto total = static_cast<long long>(std::llround(seconds));
    char text[64];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
    return text;
}

// The summary the CLI should print for the baseline's run: its texts, grid and count, and the
// machine time of its program.
// The board at 600 dpi, "W x H mm".
std::string BoardText(int width, int height) {
    char text[96];
    std::snprintf(text, sizeof text, "%.1Lf x %.1Lf mm", width * 25.4L / 600, height * 25.4L / 600);
    return text;
}

// "Covered P % of the black area (C of B pixels)", P never rounded to all or to none; "" when
// the baseline did not work out the coverage (no preview drawn).
std::string CoverageText(const BaselineRun& run) {
    if (run.black == 0) return "Covered nothing: the picture has no black area";
    if (run.covered < 0) return "";
    char share[32];
    std::snprintf(share, sizeof share, "%.1Lf", run.covered * 100.0L / run.black);
    std::string text = share;
    if (run.covered < run.black && text == "100.0") text = "99.9";
    if (run.covered > 0 && text == "0.0") text = "0.1";
    return "Covered " + text + " % of the black area (" + std::to_string(run.covered) + " of " +
           std::to_string(run.black) + " pixels)";
}

std::string ExpectedSummary(const BaselineRun& run, int width, int height) {
    const double seconds = test::PlainMachineTime(run.program).seconds;
    const test::PlainZTravel z = test::PlainZTravelOf(run.program, std::stoll(run.fields.burn));
    char tenths[64];
    const auto end =
        std::to_chars(tenths, tenths + sizeof tenths, seconds, std::chars_format::fixed, 1).ptr;
    std::ostringstream s;
    s << z.warnings << "Resolution " << run.fields.resolution << ", Burn " << run.fields.burn
      << ", Spot " << run.fields.spot << ", Density " << run.fields.density << "\n"
      << "Grid " << run.gridWidth << " x " << run.gridHeight << " points, " << run.sparks
      << " sparks\n"
      << "Board " << BoardText(width, height) << "\n"
      << CoverageText(run) << "\n";
    if (run.sparksOnWhite > 0)
        s << "Reaching white " << run.sparksOnWhite << " sparks, " << run.whiteBurned
          << " white pixels burned\n";
    s << z.travel << "\n"
      << "Machine time about " << ClockText(seconds) << " (" << std::string(tenths, end) << " s)\n";
    return s.str();
}

// The summary with its coverage line left empty, for a run whose coverage the baseline did not
// work out.
std::string WithoutCoverage(const std::string& summary) {
    const std::size_t start = summary.find("\nCovered ");
    if (start == std::string::npos) return summary;
    return summary.substr(0, start + 1) + summary.substr(summary.find('\n', start + 1));
}

// Where two texts part, with a little of each.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "byte " + std::to_string(at) + " of " + std::to_string(expected.size()) + "/" +
           std::to_string(actual.size()) + "\n-" + expected.substr(from, 90) + "\n+" +
           actual.substr(from, 90);
}

// The first pixel where two previews differ, or "" when they are the same.
std::string PreviewDifference(const QImage& expected, const QImage& written) {
    if (written.size() != expected.size())
        return "preview of " + std::to_string(written.width()) + " x " +
               std::to_string(written.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if ((written.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
                char text[96];
                std::snprintf(text, sizeof text, "preview pixel (%d, %d) is %06X, not %06X", x, y,
                              written.pixel(x, y) & 0xFFFFFF, expected.pixel(x, y) & 0xFFFFFF);
                return text;
            }
    return "";
}

TEST(WholeRunProperty, SameProgramAndSummaryAsTheBaseline) {
    const auto seed =
        static_cast<std::uint64_t>(EnvNumber("SPARKBURN_WHOLERUN_SEED", kDefaultSeed));
    const long cases = EnvNumber("SPARKBURN_WHOLERUN_CASES", kDefaultCases);
    const long only = EnvNumber("SPARKBURN_WHOLERUN_CASE", -1);
    const bool verbose = EnvNumber("SPARKBURN_WHOLERUN_VERBOSE", 0) != 0;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath("picture.bmp");
    const QString previewPath = QDir(dir.path()).filePath("preview.png");
    long failures = 0, sparks = 0, emptyGrids = 0, previews = 0;
    for (long index = only >= 0 ? only : 0; index < (only >= 0 ? only + 1 : cases); ++index) {
        const Case c = MakeCase(seed, index);
        if (verbose) std::cout << "seed " << seed << ", " << c.describe() << std::endl;
        Random random(seed ^ static_cast<std::uint64_t>(index) << 20);
        const Bytes file = BitmapFile(random, c.shades, c.encoding);
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size())),
                      qint64(file.size()));
        }
        const std::string lineEnd = c.lf ? "\n" : "\r\n";
        BaselineRun expected = BaselineProcess(TruthOf(c.shades), c.texts, lineEnd);
        // The preview too where the baseline draws it in reasonable time (a pixel test per
        // pixel of every disc's box on the picture).
        const long long side = 2 * expected.spotRadius;
        const bool withPreview =
            expected.sparks * std::min<long long>(side * side, c.shades.width * c.shades.height) <
            kPreviewBudget;
        QImage expectedPreview;
        if (withPreview)
            expected = BaselineProcess(TruthOf(c.shades), c.texts, lineEnd, &expectedPreview);
        QStringList arguments{"--resolution", QString::fromStdString(c.texts.resolution),
                              "--burn",       QString::fromStdString(c.texts.burn),
                              "--spot",       QString::fromStdString(c.texts.spot),
                              "--density",    QString::fromStdString(c.texts.density)};
        if (c.lf) arguments << "--lf";
        // One run is checked against the baseline, the preview included; the other, without a
        // preview (so its program is written as it is made), must write the same bytes. Which
        // of them has several jobs alternates from case to case.
        const bool severalChecked = c.index % 2 == 0;
        const QString checkedJobs = QString::number(severalChecked ? c.jobs : 1);
        const QString otherJobs = QString::number(severalChecked ? 1 : c.jobs);
        std::ostringstream oneOut, oneErr;
        const int oneStatus =
            RunCommandLine(QStringList(arguments) << "--jobs" << otherJobs << path, oneOut, oneErr);
        if (withPreview) arguments << "--preview" << previewPath;
        arguments << "--jobs" << checkedJobs << path;
        std::ostringstream out, err;
        const int status = RunCommandLine(arguments, out, err);
        const std::string summary = ExpectedSummary(expected, c.shades.width, c.shades.height);
        const std::string written = expected.covered < 0 ? WithoutCoverage(err.str()) : err.str();
        std::string problem;
        if (status != kExitOk)
            problem = "exit " + std::to_string(status) + ": " + err.str();
        else if (out.str() != expected.program)
            problem = "programs differ at " + FirstDifference(expected.program, out.str());
        else if (written != summary)
            problem = "summaries differ at " + FirstDifference(summary, written);
        else if (withPreview)
            problem = PreviewDifference(expectedPreview, QImage(previewPath));
        if (problem.empty() && (oneStatus != status || oneOut.str() != out.str()))
            problem = "--jobs " + otherJobs.toStdString() +
                      " wrote another program: " + FirstDifference(out.str(), oneOut.str());
        else if (problem.empty() && oneErr.str() != err.str())
            problem = "--jobs " + otherJobs.toStdString() +
                      " wrote another summary: " + FirstDifference(err.str(), oneErr.str());
        if (!problem.empty()) {
            ADD_FAILURE() << "seed " << seed << ", " << c.describe() << "\n" << problem;
            if (++failures == 5) return;
        }
        sparks += expected.sparks;
        previews += withPreview ? 1 : 0;
        emptyGrids += expected.gridWidth == 0 || expected.gridHeight == 0 ? 1 : 0;
    }
    // the generator must reach both the common and the degenerate runs
    if (only < 0 && cases >= 1000) {
        EXPECT_GT(sparks, cases) << "too few sparks: the pictures are too white";
        EXPECT_GT(emptyGrids, cases / 100) << "too few grids without rows or columns";
        EXPECT_GT(previews, cases / 2) << "too few previews compared";
    }
    std::cout << "[          ] " << cases << " cases, " << sparks << " sparks, " << emptyGrids
              << " empty grids, " << previews << " previews compared\n";
}

}  // namespace
}  // namespace sparkburn
