// The area the sparks burn and the cover plan, checked the plain way: every spark's position is
// read back from the program's X and Y words, and every pixel of the picture is tested against
// the disc of the spot's unrounded radius around it, in whole numbers. A pixel's centre lies at
// (x + 0.5, y + 0.5) pixels; a word of a hundredths of a millimetre lies 600 a / 2540 pixels from
// the frame's edge, so in units of 1 / (254 m) pixel (m = 1 for a plan, the resolution for the
// grid, whose bottom line lies GridHeight / Resolution mm, 6000 GridHeight units, below the top):
// centre 127 m (2x + 1), word 60 m a, radius Spot * 600 / 50800 pixels = 3 Spot m.

#include "coverage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "blackplane.h"
#include "burnedarea.h"
#include "clirun.h"
#include "coreapplication.h"
#include "coverplan.h"
#include "errors.h"
#include "formatfixed.h"
#include "sparkdisc.h"
#include "workers.h"

namespace sparkburn {
namespace {

constexpr QRgb kWhitePixel = 0xFFFFFFFF;
constexpr QRgb kBlackPixel = 0xFF000000;
constexpr QRgb kUncoveredPixel = 0xFF000000 | kUncovered;

struct Spark {
    long long a;  // X, hundredths
    long long b;  // Y, hundredths
};

// The hundredths of a word's number written with two decimals.
long long HundredthsOf(const std::string& number) {
    std::string digits;
    for (const char c : number)
        if (c != '.') digits += c;
    EXPECT_EQ(number.size() - number.find('.'), 3u) << number;
    return std::stoll(digits);
}

// The sparks of a program, from its "G1 X.. Y.. F4800" lines.
std::vector<Spark> SparksOf(const std::string& program) {
    std::vector<Spark> sparks;
    std::istringstream lines(program);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("G1 X", 0) != 0) continue;
        const std::size_t y = line.find(" Y");
        const std::size_t f = line.find(" F4800");
        EXPECT_NE(f, std::string::npos) << line;
        sparks.push_back(
            {HundredthsOf(line.substr(4, y - 4)), HundredthsOf(line.substr(y + 2, f - y - 2))});
    }
    return sparks;
}

struct Frame {
    long long m;
    long long top;
};

bool Burns(const Spark& s, const Frame& f, long long spot, long long x, long long y) {
    using Wide = __int128;
    const Wide dx = Wide(127) * f.m * (2 * x + 1) - Wide(60) * f.m * s.a;
    const Wide dy = Wide(127) * f.m * (2 * y + 1) - (Wide(f.top) - Wide(60) * f.m * s.b);
    const Wide r = Wide(3) * spot * f.m;
    return dx * dx + dy * dy <= r * r;
}

// What a program burns of the picture, found pixel by pixel.
struct Burned {
    std::vector<bool> pixels;  // the picture's pixels, row by row
    long long sparksOnWhite = 0;
};

Burned BurnedBy(const QImage& picture, const std::vector<Spark>& sparks, const Frame& frame,
                long long spot) {
    Burned burned{std::vector<bool>(std::size_t(picture.width()) * picture.height()), 0};
    for (const Spark& spark : sparks) {
        bool onWhite = false;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (Burns(spark, frame, spot, x, y)) {
                    burned.pixels[std::size_t(y) * picture.width() + x] = true;
                    onWhite = onWhite || picture.pixel(x, y) != kBlackPixel;
                }
        burned.sparksOnWhite += onWhite;
    }
    return burned;
}

std::string LineStartingWith(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

// "(C of B pixels)" and the white line as the summary should give them.
std::string CountsText(long long covered, long long black) {
    std::ostringstream text;  // not "(" + to_string(…): GCC 12 warns of a false overlap there
    text << "(" << covered << " of " << black << " pixels)";
    return text.str();
}

QImage RandomPicture(std::mt19937& random, int width, int height) {
    const auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kWhitePixel);
    for (int i = uniform(1, 10); i > 0; --i) {
        const QRect rect(uniform(-5, width), uniform(-5, height), uniform(1, 40), uniform(1, 40));
        for (int y = std::max(rect.top(), 0); y <= std::min(rect.bottom(), height - 1); ++y)
            for (int x = std::max(rect.left(), 0); x <= std::min(rect.right(), width - 1); ++x)
                image.setPixel(x, y, kBlackPixel);
    }
    // thin white tracks and single specks, which probes between them would miss
    for (int i = uniform(0, 3); i > 0; --i) {
        const int at = uniform(0, std::max(width, height));
        for (int t = 0; t < std::max(width, height); ++t)
            if (i % 2 ? at < width && t < height : at < height && t < width)
                image.setPixel(i % 2 ? at : t, i % 2 ? t : at, kWhitePixel);
    }
    for (int i = uniform(0, 6); i > 0; --i)
        image.setPixel(uniform(0, width - 1), uniform(0, height - 1), kWhitePixel);
    return image;
}

// A black picture with a few white specks and thin white tracks: room for the discs of large
// spots, with white that only a disc's outermost rows may reach.
QImage SpeckedPicture(std::mt19937& random, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBlackPixel);
    for (int i = 1 + int(random() % 6); i > 0; --i)
        image.setPixel(int(random() % width), int(random() % height), kWhitePixel);
    if (random() % 2 != 0) {
        const int y = int(random() % height);
        for (int x = 0; x < width; ++x) image.setPixel(x, y, kWhitePixel);
    }
    return image;
}

class PlanTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString temp(const QString& name) const { return m_dir.filePath(name); }

    struct Result {
        int status;
        std::string program;
        std::string rest;
        std::string err;
        QImage uncovered;
    };
    Result run(const QImage& picture, QStringList options) {
        const QString input = temp("picture.bmp");
        EXPECT_TRUE(picture.save(input, "BMP"));
        QFile::remove(temp("rest.nc"));
        options << "--uncovered" << temp("uncovered.png") << "--lf" << input;
        std::ostringstream out, err;
        Result result{RunCommandLine(options, out, err), out.str(), "", err.str(), {}};
        QFile rest(temp("rest.nc"));
        if (rest.open(QIODevice::ReadOnly)) result.rest = rest.readAll().toStdString();
        result.uncovered = QImage(temp("uncovered.png")).convertToFormat(QImage::Format_RGB32);
        return result;
    }

    // The summary's coverage and white lines and the uncovered picture against the plain count
    // of what `burned` (and `also`) burn.
    void expectSummary(const QImage& picture, const Result& result, const Burned& burned,
                       const Burned* also = nullptr) {
        long long black = 0, covered = 0, white = 0, coveredBoth = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const std::size_t at = std::size_t(y) * picture.width() + x;
                const bool isBlack = picture.pixel(x, y) == kBlackPixel;
                const bool both = burned.pixels[at] || (also && also->pixels[at]);
                black += isBlack;
                covered += isBlack && burned.pixels[at];
                coveredBoth += isBlack && both;
                white += !isBlack && burned.pixels[at];
                const QRgb expected = isBlack && !both ? kUncoveredPixel : picture.pixel(x, y);
                ASSERT_EQ(result.uncovered.pixel(x, y), expected) << x << "," << y;
            }
        const std::string line = LineStartingWith(result.err, "Covered ");
        if (black > 0) {
            EXPECT_NE(line.find(CountsText(covered, black)), std::string::npos) << line;
        }
        EXPECT_EQ(LineStartingWith(result.err, "Reaching white"),
                  burned.sparksOnWhite == 0
                      ? std::string()
                      : "Reaching white " + std::to_string(burned.sparksOnWhite) + " sparks, " +
                            std::to_string(white) + " white pixels burned");
        if (also && black > 0) {
            EXPECT_NE(LineStartingWith(result.err, "Covered together")
                          .find(CountsText(coveredBoth, black)),
                      std::string::npos)
                << result.err;
        }
    }

    // The rest program: no spark reaches white, each burns black the first program left, and
    // the summary counts the two together.
    void expectRest(const QImage& picture, const Result& result, const Frame& frame,
                    long long restSpot, const Burned& burned) {
        const std::vector<Spark> restSparks = SparksOf(result.rest);
        const Burned restBurned = BurnedBy(picture, restSparks, frame, restSpot);
        EXPECT_EQ(restBurned.sparksOnWhite, 0);
        for (const Spark& spark : restSparks) {
            bool left = false;
            for (int y = 0; y < picture.height() && !left; ++y)
                for (int x = 0; x < picture.width() && !left; ++x)
                    left = Burns(spark, frame, restSpot, x, y) &&
                           picture.pixel(x, y) == kBlackPixel &&
                           !burned.pixels[std::size_t(y) * picture.width() + x];
            EXPECT_TRUE(left) << "a rest spark at " << spark.a << ", " << spark.b;
        }
        expectSummary(picture, result, burned, &restBurned);
    }

    QTemporaryDir m_dir;
};

// The grid program: its summary and uncovered picture count the disc of the spot's real radius
// around each written position, and say how many sparks reach white and how much they burn. A
// rest pass after it works in the grid's frame.
TEST_F(PlanTest, GridIsMeasuredByTheRealDiscAroundTheWrittenWords) {
    std::mt19937 random(16);
    struct Job {
        const char* resolution;
        const char* spot;
        const char* density;
    };
    const Job jobs[] = {{"10", "400", "3"},
                        {"24", "340", "1"},
                        {"17", "254", "2"},
                        {"40", "900", "5"},
                        {"7", "100", "1"}};
    for (int round = 0; round < 15; ++round) {
        const Job& job = jobs[round % std::size(jobs)];
        const QImage picture =
            RandomPicture(random, 1 + int(random() % 70), 1 + int(random() % 70));
        SCOPED_TRACE("round " + std::to_string(round));
        QStringList options{"--resolution", job.resolution, "--spot",
                            job.spot,       "--density",    job.density};
        const long long restSpot = round % 3 == 0 ? std::stoll(job.spot) / 2 : 0;
        if (restSpot > 0)
            options << "--rest-spot" << QString::number(restSpot) << "--rest-output"
                    << temp("rest.nc");
        const Result result = run(picture, options);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const std::string grid = LineStartingWith(result.err, "Grid ");
        const long long gridHeight = std::stoll(grid.substr(grid.find(" x ") + 3));
        const Frame frame{std::stoll(job.resolution), 6000 * gridHeight};
        const Burned burned =
            BurnedBy(picture, SparksOf(result.program), frame, std::stoll(job.spot));
        if (restSpot > 0)
            expectRest(picture, result, frame, restSpot, burned);  // in the grid's frame
        else
            expectSummary(picture, result, burned);
    }
}

// The cover plan on random pictures, spots, budgets and minimum gains: no spark's disc around
// its written position reaches a white pixel, its summary counts what the plain way counts, and
// a budget is kept. The rest pass after it: the same rule, and every rest spark burns black
// that the first program left.
TEST_F(PlanTest, CoverPlanAndRestPassNeverReachWhite) {
    std::mt19937 random(1616);
    // up to 2.66 mm a disc is looked up as a word a row, above as spans of pixels
    const int spots[] = {60, 100, 170, 200, 254, 340, 400, 600, 1000, 2660, 2670, 3000};
    for (int round = 0; round < 48; ++round) {
        const bool specked = round % 4 == 3;  // with the larger spots, both ways of a disc
        const int width = 1 + int(random() % 150) + (specked ? 60 : 0);
        const int height = 1 + int(random() % 90) + (specked ? 60 : 0);
        const QImage picture =
            specked ? SpeckedPicture(random, width, height) : RandomPicture(random, width, height);
        const int spot = specked ? spots[std::size(spots) - 1 - random() % 5]
                                 : spots[random() % std::size(spots)];
        const int restSpot = 1 + int(random() % spot);  // smaller than the spot
        QStringList options{"--plan", "cover", "--spot", QString::number(spot)};
        const long long budget = round % 3 == 0 ? static_cast<long long>(random() % 20) : -1;
        if (budget >= 0) options << "--max-sparks" << QString::number(budget);
        if (round % 4 == 1) options << "--min-gain" << QString::number(1 + random() % 6);
        const bool rest = round % 2 == 0;
        if (rest)
            options << "--rest-spot" << QString::number(restSpot) << "--rest-output"
                    << temp("rest.nc");
        SCOPED_TRACE("round " + std::to_string(round) + ": " + options.join(' ').toStdString());
        const Result result = run(picture, options);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const Frame frame{1, 254LL * height};
        const std::vector<Spark> sparks = SparksOf(result.program);
        if (budget >= 0) {
            EXPECT_LE(static_cast<long long>(sparks.size()), budget);
        }
        EXPECT_NE(result.program.find(";Искр: " + std::to_string(sparks.size()) + "\n"),
                  std::string::npos);
        const Burned burned = BurnedBy(picture, sparks, frame, spot);
        EXPECT_EQ(burned.sparksOnWhite, 0);
        if (!rest) {
            expectSummary(picture, result, burned);
            continue;
        }
        expectRest(picture, result, frame, restSpot, burned);
    }
}

// The pixels of a spark's disc, looked for in its box and a pixel more all round.
template <class Visit>
void EachBurned(const Spark& spark, const Frame& frame, long long spot, const QImage& picture,
                Visit visit) {
    const long double x = spark.a * 60.0L / 254,
                      y = (frame.top - 60.0L * frame.m * spark.b) / (254.0L * frame.m);
    const long double reach = spot * 600.0L / 50800 + 1;
    for (long long py = std::max(0LL, (long long)(y - reach));
         py < std::min((long long)picture.height(), (long long)(y + reach) + 1); ++py)
        for (long long px = std::max(0LL, (long long)(x - reach));
             px < std::min((long long)picture.width(), (long long)(x + reach) + 1); ++px)
            if (Burns(spark, frame, spot, px, py)) visit(std::size_t(py) * picture.width() + px);
}

// The picture `times` x `times` over.
QImage Tiled(const QImage& picture, int times) {
    QImage tiled(times * picture.width(), times * picture.height(), QImage::Format_RGB32);
    for (int y = 0; y < tiled.height(); ++y)
        for (int x = 0; x < tiled.width(); ++x)
            tiled.setPixel(x, y, picture.pixel(x % picture.width(), y % picture.height()));
    return tiled;
}

// A plan keeps no spark whose pixels the others all burn: on boards where the greedy takes such
// sparks (early ones, which later ones cover between them), the pruning pass drops them; also
// where it goes over several cells of the picture at once on the threads (the small pcb tiled
// 3 x 3).
TEST_F(PlanTest, NoSparkIsLeftWhoseBlackOthersBurnToo) {
    // with a budget that the greedy spends, so that swaps run between the pruning rounds
    const struct {
        const char* board;
        int times;
        const char* budget;
    } cases[] = {{"/tests/data/pcb_small.bmp", 1, nullptr},
                 {"/tests/data/pads.bmp", 1, nullptr},
                 {"/tests/data/pcb_small.bmp", 3, nullptr},
                 {"/tests/data/pcb_small.bmp", 3, "18000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.board << " " << c.times << " x " << c.times << " "
                                          << (c.budget ? c.budget : "no budget"));
        const QImage picture =
            Tiled(QImage(QStringLiteral(SPARKBURN_SOURCE_DIR) + c.board), c.times);
        QStringList options{"--plan", "cover", "--min-gain", "1", "--jobs", "4"};
        if (c.budget) options << "--max-sparks" << c.budget;
        const Result result = run(picture, options);
        ASSERT_EQ(result.status, kExitOk) << result.err;
        const std::vector<Spark> sparks = SparksOf(result.program);
        const Frame frame{1, 254LL * picture.height()};
        std::vector<int> discs(std::size_t(picture.width()) * picture.height());
        for (const Spark& spark : sparks)
            EachBurned(spark, frame, 400, picture, [&](std::size_t p) { ++discs[p]; });
        long long shared = 0;
        for (const Spark& spark : sparks) {
            bool own = false;
            EachBurned(spark, frame, 400, picture, [&](std::size_t p) {
                own = own ||
                      (discs[p] == 1 && picture.pixel(int(p % picture.width()),
                                                      int(p / picture.width())) == kBlackPixel);
            });
            shared += own ? 0 : 1;
        }
        EXPECT_EQ(shared, 0) << sparks.size() << " sparks";
    }
}

long long CoveredOf(const std::string& summary, const std::string& start = "Covered ") {
    const std::string line = LineStartingWith(summary, start);
    const std::size_t open = line.find('(');
    return open == std::string::npos ? -1 : std::stoll(line.substr(open + 1));
}

// With the grid's spark count at the defaults as its budget, the cover plan burns more black on
// the test boards than the grid at the defaults and at resolution 20 (four times the sparks);
// without a budget, more than the grid too.
TEST_F(PlanTest, CoverPlanBurnsMoreThanTheGridWithItsSparks) {
    for (const char* board :
         {"/tests/data/pads.bmp", "/tests/data/pcb_small.bmp", "/examples/board.bmp"}) {
        SCOPED_TRACE(board);
        const QImage picture(QStringLiteral(SPARKBURN_SOURCE_DIR) + board);
        ASSERT_FALSE(picture.isNull());
        std::ostringstream out, err;
        const QString name = QStringLiteral(SPARKBURN_SOURCE_DIR) + board;
        ASSERT_EQ(RunCommandLine(QStringList{"--output", temp("grid.nc"), name}, out, err),
                  kExitOk);
        std::ostringstream fineOut, fineErr;
        ASSERT_EQ(
            RunCommandLine(QStringList{"--resolution", "20", "--output", temp("fine.nc"), name},
                           fineOut, fineErr),
            kExitOk);
        const std::string grid = LineStartingWith(err.str(), "Grid ");
        const std::string sparks = grid.substr(grid.find(", ") + 2);
        std::ostringstream coverOut, coverErr, freeOut, freeErr;
        ASSERT_EQ(
            RunCommandLine(QStringList{"--plan", "cover", "--max-sparks",
                                       QString::fromStdString(sparks.substr(0, sparks.find(' '))),
                                       "--output", temp("cover.nc"), name},
                           coverOut, coverErr),
            kExitOk);
        ASSERT_EQ(RunCommandLine(QStringList{"--plan", "cover", "--output", temp("free.nc"), name},
                                 freeOut, freeErr),
                  kExitOk);
        EXPECT_GT(CoveredOf(coverErr.str()), CoveredOf(err.str())) << coverErr.str() << err.str();
        EXPECT_GE(CoveredOf(coverErr.str()), CoveredOf(fineErr.str())) << fineErr.str();
        EXPECT_GT(CoveredOf(freeErr.str()), CoveredOf(err.str())) << freeErr.str();
        EXPECT_EQ(LineStartingWith(coverErr.str(), "Reaching white"), "");
    }
}

// Without a budget, at large spots too, the plan burns at least what the grid at the defaults
// burns with its sparks that reach no white (its others burn tracks, which the plan may not).
// The example board at 3000 micrometres is where a minimum gain of Spot^2 / 32000 (281 pixels)
// fell short: 1627985 pixels against the grid's 1650361.
TEST_F(PlanTest, CoverPlanWithoutBudgetBurnsWhatTheGridsCleanSparksBurn) {
    const struct {
        const char* board;
        const char* spot;
    } cases[] = {{"/examples/board.bmp", "3000"},
                 {"/tests/data/pcb_small.bmp", "2000"},
                 {"/tests/data/pcb_small.bmp", "3000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " at " + c.spot);
        const QString name = QStringLiteral(SPARKBURN_SOURCE_DIR) + c.board;
        const QImage picture = QImage(name).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        std::ostringstream out, err, coverOut, coverErr;
        ASSERT_EQ(RunCommandLine(QStringList{"--spot", c.spot, "--output", temp("grid.nc"), name},
                                 out, err),
                  kExitOk);
        ASSERT_EQ(RunCommandLine(QStringList{"--plan", "cover", "--spot", c.spot, "--output",
                                             temp("cover.nc"), name},
                                 coverOut, coverErr),
                  kExitOk);
        QFile program(temp("grid.nc"));
        ASSERT_TRUE(program.open(QIODevice::ReadOnly));
        const std::string grid = LineStartingWith(err.str(), "Grid ");
        const Frame frame{10, 6000 * std::stoll(grid.substr(grid.find(" x ") + 3))};
        std::vector<bool> burned(std::size_t(picture.width()) * picture.height());
        long long clean = 0;
        for (const Spark& spark : SparksOf(program.readAll().toStdString())) {
            std::vector<std::size_t> disc;
            bool white = false;
            EachBurned(spark, frame, std::stoll(c.spot), picture, [&](std::size_t p) {
                disc.push_back(p);
                white = white || picture.pixel(int(p % picture.width()),
                                               int(p / picture.width())) != kBlackPixel;
            });
            if (white) continue;
            ++clean;
            for (const std::size_t p : disc) burned[p] = true;
        }
        const long long cleanCovered = std::count(burned.begin(), burned.end(), true);
        ASSERT_GT(clean, 0);
        EXPECT_GE(CoveredOf(coverErr.str()), cleanCovered)
            << clean << " grid sparks reaching no white\n"
            << coverErr.str();
    }
}

// The plan, the rest pass and the summary are the same, byte for byte, on any number of jobs:
// on a small board, and on the small pcb tiled 3 x 3 (2127 x 1560 pixels), whose nudges go on
// several cells of each colour at once.
TEST_F(PlanTest, SameBytesOnAnyJobs) {
    const QImage pcb(QStringLiteral(SPARKBURN_SOURCE_DIR "/tests/data/pcb_small.bmp"));
    ASSERT_FALSE(pcb.isNull());
    ASSERT_TRUE(Tiled(pcb, 3).save(temp("tiled.bmp"), "BMP"));
    const QStringList cases[] = {
        {"--rest-spot", "150", "--rest-output", temp("rest.nc"), "--preview", temp("p.png"),
         QStringLiteral(SPARKBURN_SOURCE_DIR "/tests/data/pads.bmp")},
        {"--max-sparks", "18000", temp("tiled.bmp")}};
    for (const QStringList& options : cases) {
        SCOPED_TRACE(options.last().toStdString());
        const bool rest = options.contains("--rest-output");
        std::string first[3];
        for (const char* jobs : {"1", "3", "8"}) {
            SCOPED_TRACE(jobs);
            std::ostringstream out, err;
            ASSERT_EQ(
                RunCommandLine(QStringList{"--plan", "cover", "--jobs", jobs} + options, out, err),
                kExitOk)
                << err.str();
            QFile restFile(temp("rest.nc")), preview(temp("p.png"));
            ASSERT_TRUE(!rest ||
                        (restFile.open(QIODevice::ReadOnly) && preview.open(QIODevice::ReadOnly)));
            const std::string now[3] = {out.str() + (rest ? restFile.readAll().toStdString() : ""),
                                        err.str(), rest ? preview.readAll().toStdString() : ""};
            if (first[0].empty()) {
                std::copy(std::begin(now), std::end(now), first);
                EXPECT_NE(first[0].find("G1 X"), std::string::npos);
                continue;
            }
            // not EXPECT_EQ: gtest's difference of two programs of megabytes takes gigabytes
            for (int i = 0; i < 3; ++i) {
                const auto at =
                    std::mismatch(now[i].begin(), now[i].end(), first[i].begin(), first[i].end());
                EXPECT_TRUE(now[i] == first[i])
                    << "output " << i << " differs from byte " << (at.first - now[i].begin())
                    << ": " << std::string(at.first, std::min(at.first + 40, now[i].end()));
            }
        }
    }
}

// Many sparks are burned through the discs made once for each phase of a position (a word a
// row up to 64 pixels wide, rows of spans beyond), a few spark by spark: every way burns the
// same pixels and finds the same sparks on white, in the grid's frame and the picture's, on one
// thread and in bands on several, discs reaching past the picture's sides included.
TEST(BurnSparks, DiscsLookedUpBurnWhatEachSparkBurns) {
    std::mt19937 random(127);
    BlackPlane picture(300, 200);
    for (int y = 0; y < picture.height(); ++y)
        for (std::size_t w = 0; w < BlackPlane::wordsPerRow(picture.width()); ++w)
            picture.row(y)[w] =
                (std::uint64_t(random()) << 32 | random()) | std::uint64_t(random());
    for (int y = 0; y < picture.height(); ++y) picture.row(y)[4] &= (std::uint64_t{1} << 44) - 1;
    Workers workers(3);
    const SparkFrame frames[] = {SparkFrame::picture(200), SparkFrame::grid(85, 10),
                                 SparkFrame::grid(339, 40)};
    for (const SparkFrame frame : frames)
        for (const int spot : {1, 150, 400, 1300, 2700}) {
            SCOPED_TRACE("scale " + std::to_string(frame.scale) + ", spot " + std::to_string(spot));
            const SparkDisc disc(frame, spot);
            std::vector<WrittenSpark> sparks;
            for (int i = 0; i < 9000; ++i)
                sparks.push_back({int(random() % 1400) - 50, int(random() % 950) - 50});
            const BurnedArea whole = BurnSparks(picture, disc, sparks, &workers);
            const BurnedArea single = BurnSparks(picture, disc, sparks);
            EXPECT_TRUE(whole.burned == single.burned);
            EXPECT_EQ(whole.sparksOnWhite, single.sparksOnWhite);
            BlackPlane pieces(300, 200);
            std::int64_t onWhite = 0;
            for (std::size_t from = 0; from < sparks.size(); from += 1000) {
                const std::vector<WrittenSpark> few(
                    sparks.begin() + from, sparks.begin() + std::min(from + 1000, sparks.size()));
                const BurnedArea part = BurnSparks(picture, disc, few);
                for (int y = 0; y < 200; ++y)
                    for (std::size_t w = 0; w < BlackPlane::wordsPerRow(300); ++w)
                        pieces.row(y)[w] |= part.burned.blackRow(y)[w];
                onWhite += part.sparksOnWhite;
            }
            EXPECT_TRUE(whole.burned == pieces);
            EXPECT_EQ(whole.sparksOnWhite, onWhite);
        }
}

// The plan's buffers are checked against the memory the run may have before they are made, and
// the sizes its exact arithmetic cannot take are refused.
TEST(PlanCover, RefusesWhatItCannotHoldOrWorkOut) {
    BlackPlane picture(200, 100);
    for (int y = 0; y < 100; ++y)
        for (std::size_t w = 0; w < BlackPlane::wordsPerRow(200); ++w) picture.row(y)[w] = ~0ULL;
    for (int y = 0; y < 100; ++y) picture.row(y)[3] &= 0xFF;  // the bits past the width
    const SparkFrame frame = SparkFrame::picture(100);
    const CoverSettings settings{400, 1000, 1};
    EXPECT_FALSE(PlanCover(picture, frame, settings, nullptr, {UINT64_MAX}).sparks.empty());
    EXPECT_THROW(PlanCover(picture, frame, settings, nullptr, {100000}), OutOfMemoryError);
    EXPECT_THROW(PlanCover(picture, frame, {100000001, 10, 1}, nullptr, {UINT64_MAX}),
                 GridTooLargeError);
    EXPECT_THROW(PlanCover(picture, SparkFrame::grid(3, 1 << 20), settings, nullptr, {UINT64_MAX}),
                 GridTooLargeError);
}

// A position on the words' 0.01 mm steps below 1000 mm is written exactly: FormatFixed of a / 100
// gives the digits of a with the point before the last two, and they read back as a. Beyond,
// the words' five digits round, and read back as what they write.
TEST(WordHundredths, EveryStepIsWrittenAsItsOwnDigits) {
    for (long long a = -99999; a < 100000; ++a) {
        const std::string text = FormatFixed(static_cast<long double>(a) / 100, 5, 2);
        const long long magnitude = a < 0 ? -a : a;
        std::string expected = std::to_string(magnitude / 100) + "." +
                               std::to_string(magnitude % 100 / 10) +
                               std::to_string(magnitude % 10);
        if (a < 0) expected = "-" + expected;
        ASSERT_EQ(text, expected);
        ASSERT_EQ(WordHundredths(text), a);
    }
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {{"1001.00", 100100},
                                                                         {"1.2346E05", 12346000},
                                                                         {"-1.2E05", -12000000},
                                                                         {"0.125", std::nullopt},
                                                                         {"3E10", std::nullopt},
                                                                         {"x", std::nullopt},
                                                                         {"0.00", 0}};
    for (const auto& [text, hundredths] : cases)
        EXPECT_EQ(WordHundredths(text), hundredths) << text;
}

// Only the black pixels that neither plane burns take the mark, in rows of any stride: white
// pixels burned, black ones burned by either plane, and whatever lies past the width keep
// their values. Against a plain test of each pixel's bits, over random planes.
TEST(MarkUncovered, MarksTheBlackNeitherPlaneBurns) {
    std::mt19937_64 random(29);
    constexpr std::uint32_t kKept = 0x12345678, kMark = 0xFFFF00FF;
    const auto randomPlane = [&](int width, int height) {
        BlackPlane plane(width, height);
        for (int y = 0; y < height; ++y)
            for (std::size_t w = 0; w < BlackPlane::wordsPerRow(width); ++w) {
                const int bits = std::min(64, width - static_cast<int>(w) * 64);
                plane.row(y)[w] = random() & (bits == 64 ? ~0ULL : (1ULL << bits) - 1);
            }
        return plane;
    };
    const struct {
        int width;
        std::size_t padding;  // pixels past the width in each row
        bool second;
    } cases[] = {{1, 0, false}, {64, 0, true}, {70, 5, true}, {70, 5, false}, {130, 62, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " wide, padding " + std::to_string(c.padding) +
                     (c.second ? ", two planes" : ""));
        constexpr int kHeight = 4;
        const BlackPlane black = randomPlane(c.width, kHeight);
        const BlackPlane first = randomPlane(c.width, kHeight);
        const BlackPlane second = randomPlane(c.width, kHeight);
        const std::size_t stride = static_cast<std::size_t>(c.width) + c.padding;
        std::vector<std::uint32_t> pixels(stride * kHeight, kKept);
        MarkUncovered({pixels.data(), stride}, kMark, black, first, c.second ? &second : nullptr);
        for (int y = 0; y < kHeight; ++y)
            for (std::size_t x = 0; x < stride; ++x) {
                const bool inside = x < static_cast<std::size_t>(c.width);
                const auto at = static_cast<std::int64_t>(x);
                const bool uncovered = inside && IsBlackAt(black.blackRow(y), at) &&
                                       !IsBlackAt(first.blackRow(y), at) &&
                                       !(c.second && IsBlackAt(second.blackRow(y), at));
                ASSERT_EQ(pixels[static_cast<std::size_t>(y) * stride + x],
                          uncovered ? kMark : kKept)
                    << x << "," << y;
            }
    }
}

// The share is never shown as all or nothing when it is neither; the white line only when a
// spark reaches white.
TEST(CoverageText, SaysTheShareWithoutRoundingToAllOrNothing) {
    const struct {
        BurnCount count;
        const char* start;
        const char* text;
    } cases[] = {
        {{0, 0, 5}, "Covered", "Covered nothing: the picture has no black area"},
        {{1415, 1234, 0}, "Covered", "Covered 87.2 % of the black area (1234 of 1415 pixels)"},
        {{10000, 10000, 0}, "Covered", "Covered 100.0 % of the black area (10000 of 10000 pixels)"},
        {{10000, 9999, 0}, "Covered", "Covered 99.9 % of the black area (9999 of 10000 pixels)"},
        {{10000, 1, 0}, "Covered", "Covered 0.1 % of the black area (1 of 10000 pixels)"},
        {{10000, 0, 0}, "Covered", "Covered 0.0 % of the black area (0 of 10000 pixels)"},
        {{10000, 9994, 0},
         "Covered together",
         "Covered together 99.9 % of the black area (9994 of 10000 pixels)"},
    };
    for (const auto& c : cases) EXPECT_EQ(CoverageText(c.count, c.start), c.text);
    EXPECT_EQ(WhiteText(0, {10, 10, 3}), "");
    EXPECT_EQ(WhiteText(178, {10, 10, 286}), "Reaching white 178 sparks, 286 white pixels burned");
}

}  // namespace
}  // namespace sparkburn
