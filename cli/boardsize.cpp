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
std::string FixedText(long double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string SizeText(long double widthMm, long double heightMm) {
    return FixedText(widthMm, 1) + " x " + FixedText(heightMm, 1) + " mm";
}

long double DpiOf(std::uint32_t perMetre) { return perMetre * kMetresPerInch; }

bool FarFrom600(std::uint32_t perMetre) {
    return perMetre != 0 && std::fabs(DpiOf(perMetre) - kDpi) > kDpi / 100;
}

// The length `pixels` would have at the resolution the file records (600 dpi when it records
// none along that axis).
long double RecordedMm(int pixels, std::uint32_t perMetre) {
    if (perMetre == 0) return pixels * kMmPerInch / kDpi;
    return pixels * 1000.0L / perMetre;
}

// Whole dots per inch from 10 up; below, three significant digits, so that a header recording
// a few pixels per metre (1 px/m is 0.0254 dpi) does not read as 0.
std::string DpiNumber(std::uint32_t perMetre) {
    const long double dpi = DpiOf(perMetre);
    if (perMetre == 0 || dpi >= 10) return FixedText(dpi, 0);
    const int decimals = dpi >= 1 ? 2 : dpi >= 0.1L ? 3 : 4;
    return FixedText(dpi, decimals);
}

std::string DpiText(const BitmapResolution& recorded) {
    const std::string x = DpiNumber(recorded.xPerMetre);
    const std::string y = DpiNumber(recorded.yPerMetre);
    return (x == y ? x : x + " x " + y) + " dpi";
}

}  // namespace

std::string BoardSizeText(int width, int height) {
    return SizeText(width * kMmPerInch / kDpi, height * kMmPerInch / kDpi);
}

std::optional<std::string> ResolutionWarning(const BitmapResolution& recorded, int width,
                                             int height) {
    if (!FarFrom600(recorded.xPerMetre) && !FarFrom600(recorded.yPerMetre)) return std::nullopt;
    return "the picture records " + DpiText(recorded) +
           "; it is taken as 600 dpi, so the board will be " + BoardSizeText(width, height) +
           ", not " +
           SizeText(RecordedMm(width, recorded.xPerMetre), RecordedMm(height, recorded.yPerMetre));
}

}  // namespace sparkburn
