#include "boardsize.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace sparkburn {

namespace {

constexpr long double kDpi = 600;
constexpr long double kMmPerInch = 25.4L;
constexpr long double kMetresPerInch = 0.0254L;

// Fixed, never in the locale's form.
std::string fixedText(long double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string sizeText(long double widthMm, long double heightMm) {
    return fixedText(widthMm, 1) + " x " + fixedText(heightMm, 1) + " mm";
}

long double dpiOf(std::uint32_t perMetre) { return perMetre * kMetresPerInch; }

bool farFrom600(std::uint32_t perMetre) {
    return perMetre != 0 && std::fabs(dpiOf(perMetre) - kDpi) > kDpi / 100;
}

// The length `pixels` would have at the resolution the file records (600 dpi when it records
// none along that axis).
long double recordedMm(int pixels, std::uint32_t perMetre) {
    if (perMetre == 0) return pixels * kMmPerInch / kDpi;
    return pixels * 1000.0L / perMetre;
}

// Whole dots per inch from 10 up; below, three significant digits, so that a header recording
// a few pixels per metre (1 px/m is 0.0254 dpi) does not read as 0.
std::string dpiNumber(std::uint32_t perMetre) {
    const long double dpi = dpiOf(perMetre);
    if (perMetre == 0 || dpi >= 10) return fixedText(dpi, 0);
    const int decimals = dpi >= 1 ? 2 : dpi >= 0.1L ? 3 : 4;
    return fixedText(dpi, decimals);
}

std::string dpiText(const BitmapResolution& recorded) {
    const std::string x = dpiNumber(recorded.xPerMetre);
    const std::string y = dpiNumber(recorded.yPerMetre);
    return (x == y ? x : x + " x " + y) + " dpi";
}

}  // namespace

std::string BoardSizeText(int width, int height) {
    return sizeText(width * kMmPerInch / kDpi, height * kMmPerInch / kDpi);
}

std::optional<std::string> ResolutionWarning(const BitmapResolution& recorded, int width,
                                             int height) {
    if (!farFrom600(recorded.xPerMetre) && !farFrom600(recorded.yPerMetre)) return std::nullopt;
    return "the picture records " + dpiText(recorded) +
           "; it is taken as 600 dpi, so the board will be " + BoardSizeText(width, height) +
           ", not " +
           sizeText(recordedMm(width, recorded.xPerMetre), recordedMm(height, recorded.yPerMetre));
}

}  // namespace sparkburn
