/*
 * Turns a picture into a G-code program by plain steps over a grid, and measures what that program
 * would burn. BaselineProcess marks each grid position where a spot fits on black, thins the
 * marks, then writes three lines for each one left. PixelOf takes grid indices to pixels. The
 * marks are copied before thinning, because the preview also needs the removed ones. MeasureBurn
 * works from the X and Y words as written, so their rounding is part of the measure.
 */
#include "baseline.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace sparkburn {
namespace {

using Map = std::vector<std::vector<bool>>;  // map[column][row]

// A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
long long RoundEven(long double value) { return std::llrintl(value); }  // FE_TONEAREST

// index / resolution is in millimetres, with 600 pixels to 25.4 mm. Index 3 at resolution 10 is
// 0.3 mm, or 7.09 pixels, so 7.
long long PixelOf(long long index, int resolution) {
    return RoundEven(static_cast<long double>(index) / resolution * 600 / 25.4L);
}

// Off the picture counts as not black. The grid's end needs this: a picture 3 pixels wide at
// resolution 100 has 13 columns, and column 12 falls on pixel 3, one past the last.
bool IsBlack(const QImage& picture, long long x, long long y) {
    return picture.valid(static_cast<int>(x), static_cast<int>(y)) &&
           (picture.pixel(static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF) == 0;
}

// Looks at the centre and eight points of the circle, not at the whole disc. A point is asked for
// only where its edge condition holds, so a spot reaching over the edge can still fit. The
// conditions are strict: at x = r the left point is not looked at.
bool SpotFits(const QImage& p, long long x, long long y, long long r) {
    const long long w = p.width();
    const long long h = p.height();
    const long long d = RoundEven(r * std::cos(std::numbers::pi_v<long double> / 4));
    return IsBlack(p, x, y) && (!(x > r) || IsBlack(p, x - r, y)) &&
           (!(y > r) || IsBlack(p, x, y - r)) && (!(x < w - r) || IsBlack(p, x + r, y)) &&
           (!(y < h - r) || IsBlack(p, x, y + r)) &&
           (!(x > d && y > d) || IsBlack(p, x - d, y - d)) &&
           (!(x > d && y < h - d) || IsBlack(p, x - d, y + d)) &&
           (!(x < w - d && y < h - d) || IsBlack(p, x + d, y + d)) &&
           (!(x < w - d && y > d) || IsBlack(p, x + d, y - d));
}

// Works in place, so each step sees what earlier ones removed, and the order of passes and loops
// decides the result. A mark goes only while the next one along is still set.
void Thin(Map& map, long long gw, long long gh, int density) {
    const long long h = RoundEven(density / std::sqrt(2.0L));
    if (density >= 2) {  // below 2 the row and column passes are skipped
        // With density 3, seven marks in a row at 0 to 6 become 0, 3 and 6: 0 removes 1 and 2,
        // then 3 removes 4 and 5. The bound keeps k + 1 within the grid.
        for (long long i = 0; i <= gw - 1 - density; ++i)
            for (long long j = 0; j < gh; ++j)
                if (map[i][j])
                    for (long long k = i + 1; k <= i + density - 1; ++k)
                        if (map[k][j] && map[k + 1][j]) map[k][j] = false;
        for (long long i = 0; i < gw; ++i)
            for (long long j = 0; j <= gh - 1 - density; ++j)
                if (map[i][j])
                    for (long long k = j + 1; k <= j + density - 1; ++k)
                        if (map[i][k] && map[i][k + 1]) map[i][k] = false;
    }
    if (h < 2) return;  // nor the diagonal passes below 2: a negative h would look outside
    for (long long i = 0; i <= gw - 1 - h; ++i)
        for (long long j = 0; j <= gh - 1 - h; ++j)
            if (map[i][j])
                for (long long w = 1; w <= h - 1; ++w)
                    if (map[i + w][j + w] && map[i + w + 1][j + w + 1]) map[i + w][j + w] = false;
    // The other diagonal, down and to the left; starting at h keeps i - w - 1 from going below 0.
    for (long long i = h; i <= gw - 1; ++i)
        for (long long j = 0; j <= gh - 1 - h; ++j)
            if (map[i][j])
                for (long long w = 1; w <= h - 1; ++w)
                    if (map[i - w][j + w] && map[i - w - 1][j + w + 1]) map[i - w][j + w] = false;
}

// The pixels of the box [left, left + 2r) x [top, top + 2r) whose centres lie in or on its
// inscribed ellipse, painted black where they fall on the raster.
void DrawDisc(QImage& raster, long long left, long long top, long long r) {
    using Wide = unsigned __int128;
    const long long side = 2 * r;
    for (long long y = std::max(top, 0LL); y < std::min(top + side, (long long)raster.height());
         ++y)
        for (long long x = std::max(left, 0LL);
             x < std::min(left + side, (long long)raster.width()); ++x) {
            // du and dv are twice the distance from the box's centre, which keeps half pixels
            // whole. For r = 5 the side is 10: the box's pixel (0, 3) gives 81 + 9 = 90, within
            // 100, and is painted; (0, 2) gives 81 + 25 = 106 and is not.
            const long long du = 2 * (x - left) + 1 - side;
            const long long dv = 2 * (y - top) + 1 - side;
            const Wide s2 = Wide(side) * Wide(side);
            if (Wide(du * du) * s2 + Wide(dv * dv) * s2 <= s2 * s2) {
                raster.setPixel(int(x), int(y), 0xFF000000u);
            }
        }
}

// The run's drawing in the order it happens: every candidate red, the removed ones green again,
// the discs, then the sparks' centres red.
QImage DrawPreview(const QImage& picture, const Map& candidates, const Map& sparks, int res,
                   long long r) {
    QImage raster(picture.size(), QImage::Format_RGB32);
    raster.fill(0xFF008000u);
    const auto each = [&](const Map& map, auto paint) {
        for (std::size_t k = 0; k < map.size(); ++k)
            for (std::size_t j = 0; j < map[k].size(); ++j)
                if (map[k][j]) paint(PixelOf(k, res), PixelOf(j, res), k, j);
    };
    const auto put = [&](long long x, long long y, QRgb colour) {
        if (x >= 0 && y >= 0 && x < raster.width() && y < raster.height())
            raster.setPixel(int(x), int(y), colour);
    };
    each(candidates, [&](long long x, long long y, auto, auto) { put(x, y, 0xFFFF0000u); });
    each(candidates, [&](long long x, long long y, std::size_t k, std::size_t j) {
        if (!sparks[k][j]) put(x, y, 0xFF008000u);
    });
    each(sparks, [&](long long x, long long y, auto, auto) { DrawDisc(raster, x - r, y - r, r); });
    // The discs have just covered the centres, so these come last.
    each(sparks, [&](long long x, long long y, auto, auto) { put(x, y, 0xFFFF0000u); });
    return raster;
}

// The hundredths of a word's number in the fixed form, its point taken out.
long long HundredthsOf(const std::string& number) {
    // Needs exactly two decimals: 0.30 becomes 030, read as 30.
    std::string digits;
    for (const char c : number)
        if (c != '.') digits += c;
    return std::stoll(digits);
}

// What the sparks burn: every pixel whose centre lies within the spot's unrounded radius,
// Spot * 600 / 50800 pixels, of the position the words write, Y measured up from the grid's
// bottom line, GridHeight / Resolution mm below the top edge. In units of 1 / (254 res) pixel:
// a pixel's centre at 127 res (2x + 1), a word of a hundredths at 60 res a, that line at
// 6000 gh, the radius 3 Spot res. Each disc looked for in its box, two pixels wider all round.
void MeasureBurn(const QImage& picture,
                 const std::vector<std::pair<std::string, std::string>>& words, long long gh,
                 int res, long long spot, BaselineRun& run) {
    using Wide = __int128;
    // One flag per pixel, so ground under overlapping discs counts once.
    std::vector<bool> burned(std::size_t(picture.width()) * std::size_t(picture.height()));
    const Wide r = Wide(3) * spot * res;
    for (const auto& [xText, yText] : words) {
        const Wide cx = Wide(60) * res * HundredthsOf(xText);
        const Wide cy = Wide(6000) * gh - Wide(60) * res * HundredthsOf(yText);
        const long double px = static_cast<long double>(cx) / (254.0L * res);
        const long double py = static_cast<long double>(cy) / (254.0L * res);
        const long double reach = spot * 600.0L / 50800 + 2;
        bool onWhite = false;
        // This box only limits the search; the integer test below decides, free of rounding.
        for (long long y = std::max(0LL, (long long)(py - reach));
             y < std::min((long long)picture.height(), (long long)(py + reach) + 1); ++y)
            for (long long x = std::max(0LL, (long long)(px - reach));
                 x < std::min((long long)picture.width(), (long long)(px + reach) + 1); ++x) {
                const Wide dx = Wide(127) * res * (2 * x + 1) - cx;
                const Wide dy = Wide(127) * res * (2 * y + 1) - cy;
                if (dx * dx + dy * dy > r * r) continue;
                burned[std::size_t(y) * picture.width() + std::size_t(x)] = true;
                onWhite = onWhite || !IsBlack(picture, int(x), int(y));
            }
        run.sparksOnWhite += onWhite ? 1 : 0;
    }
    run.covered = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const bool hit = burned[std::size_t(y) * picture.width() + std::size_t(x)];
            run.covered += hit && IsBlack(picture, x, y) ? 1 : 0;
            run.whiteBurned += hit && !IsBlack(picture, x, y) ? 1 : 0;
        }
}

}  // namespace

// Writes value with the given decimals but at most precision significant digits, and needs it
// finite, as digits are read up to the exponent's e. 8.9997 with 5 and 3 has e = 1 and keeps 8999;
// the next digit is 7, so the carry gives 9.000.
std::string BaselineFormatFixed(long double value, int precision, int decimals) {
    const std::string zero = "0." + std::string(decimals, '0');
    if (value == 0 || std::fpclassify(value) == FP_SUBNORMAL) {
        return zero;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.17Le", std::fabs(value));
    std::string digits;  // d1..d18; the separator may be the locale's, so take digits only
    const char* c = text;
    for (; *c != 'e'; ++c) {
        if (*c >= '0' && *c <= '9') digits += *c;
    }
    int e = std::atoi(c + 1) + 1;  // value = 0.d1d2... x 10^e
    // The number of digits kept. With two decimals, 0.006 has e = -2 and n = 0: nothing is kept,
    // but the 6 still rounds up to 0.01. For 0.0006 n is -1, and the result is zero.
    const int n = std::min(e + decimals, precision);
    if (n < 0) return zero;
    std::string kept = digits.substr(0, n);
    if (digits[n] >= '5') {
        int at = n - 1;
        while (at >= 0 && kept[at] == '9') kept[at--] = '0';
        if (at >= 0) {
            ++kept[at];
        } else {
            // All nines need a new leading digit: 9.9999 with three decimals goes from 9999 to
            // 10000 with e = 2, so 10.000.
            kept.insert(kept.begin(), '1');
            ++e;
        }
    }
    // Returns before the sign is chosen, so a tiny negative value gives a zero without a minus.
    if (kept.empty()) return zero;
    const std::string sign = value < 0 ? "-" : "";
    // Too large for the precision: 123456 with 5 and 2 becomes 1.2346E05, its exponent padded to
    // decimals digits.
    if (e > precision) {
        std::string rest = kept.substr(1);
        while (!rest.empty() && rest.back() == '0') rest.pop_back();
        std::string exponent = std::to_string(e - 1);
        if (static_cast<int>(exponent.size()) < decimals)
            exponent.insert(0, decimals - exponent.size(), '0');
        return sign + kept[0] + (rest.empty() ? "" : "." + rest) + "E" + exponent;
    }
    std::string integer = e > 0 ? kept.substr(0, e) : "0";
    std::string fraction = e > 0 ? kept.substr(e) : std::string(-e, '0') + kept;
    // Fills the places the precision cut off: 1234.56 with 5 and 2 keeps 12346 and becomes
    // 1234.60.
    fraction.resize(decimals, '0');
    return sign + integer + "." + fraction;
}

BaselineRun BaselineProcess(const QImage& picture, const BaselineTexts& texts,
                            std::string_view lineEnd, QImage* preview) {
    BaselineRun run;
    run.fields = texts;
    const BaselineParameters p = BaselineReadFields(run.fields);
    const int res = p.resolution;
    // Half the spot, from thousandths of a millimetre to pixels: 500 gives 5.91, so r = 6.
    // MeasureBurn gets the unrounded spot instead.
    const long long r = RoundEven(p.spot * 0.5L / 1000 / 25.4L * 600);

    std::string& out = run.program;
    auto line = [&](const std::string& text) { out += text + std::string(lineEnd); };
    line("G21");
    line("G90");
    line("G92 X0 Y0 Z10");
    line("G1 Z11");
    double zLevel = 10.0;

    // A very small picture can round to a grid of no columns or rows; the loops then do nothing,
    // and the program is its header and the count line.
    const long long gw = RoundEven(picture.width() / 600.0L * 25.4L * res);
    const long long gh = RoundEven(picture.height() / 600.0L * 25.4L * res);
    Map map(gw, std::vector<bool>(gh, false));
    for (long long i = 0; i < gh; ++i)
        for (long long j = 0; j < gw; ++j)
            map[j][i] = SpotFits(picture, PixelOf(j, res), PixelOf(i, res), r);

    const Map candidates = map;
    Thin(map, gw, gh, p.density);
    if (preview) *preview = DrawPreview(picture, candidates, map, res, r);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) run.black += IsBlack(picture, x, y) ? 1 : 0;

    long long count = 0;
    std::vector<std::pair<std::string, std::string>> words;
    // Rows go from the top, each from left to right. The order shapes the text, as each spark
    // lowers the level for those after it.
    for (long long j = 0; j < gh; ++j) {
        const long double y =
            static_cast<long double>(gh) / res - static_cast<long double>(j) / res;
        for (long long k = 0; k < gw; ++k) {
            if (!map[k][j]) continue;
            ++count;
            const std::string x = BaselineFormatFixed(static_cast<long double>(k) / res, 5, 2);
            words.emplace_back(x, BaselineFormatFixed(y, 5, 2));
            line("G1 X" + x + " Y" + words.back().second + " F4800");
            // Rounded to double at each spark, so the rounding builds up step by step; working the
            // level out from count could change a printed digit. With burn 300 the first level,
            // 9.9997, is written 10.000 and the second, 9.9994, is written 9.999.
            zLevel = static_cast<double>(zLevel - static_cast<long double>(p.burn) / 1000000);
            line("G1 Z" + BaselineFormatFixed(zLevel, 5, 3) + " F100");
            line("G1 Z" + BaselineFormatFixed(zLevel + 0.5L, 5, 3) + " F100");
        }
    }
    line(";Искр: " + std::to_string(count));
    MeasureBurn(picture, words, gh, res, p.spot, run);
    run.spotRadius = r;
    run.gridWidth = gw;
    run.gridHeight = gh;
    run.sparks = count;
    return run;
}

// Does the full run, measuring included, and keeps only the text.
std::string BaselineProgram(const QImage& picture, const BaselineTexts& texts,
                            std::string_view lineEnd) {
    return BaselineProcess(picture, texts, lineEnd).program;
}

}  // namespace sparkburn
