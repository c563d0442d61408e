#include "testpattern.h"

#include <cstring>
#include <string_view>

#include "blackplane.h"
#include "formatfixed.h"

namespace sparkburn {

namespace {

using namespace std::string_view_literals;

constexpr int kViewStep = 10;  // pixels of the view between two positions

// A pixel beyond the picture is never black; one inside is black only as RGB(0,0,0).
bool BlackAt(const SourcePicture& source, int x, int y) {
    if (x >= source.width() || y >= source.height()) return false;
    return IsBlackAt(source.blackRow(y), x);
}

// "X<c / 5 + 30>" or "Y<r / 5 + 30>": millimetres, 0.2 mm per step from 30 mm, one decimal.
std::size_t WriteWord(char* out, char axis, int step) {
    out[0] = axis;
    return 1 + FormatFixed(out + 1, static_cast<long double>(step) / 5 + 30, 4, 1);
}

}  // namespace

void WriteTestPattern(int viewWidth, int viewHeight, const SourcePicture& source,
                      OutputPane& output) {
    for (std::string_view line : {"G21"sv, "G90"sv, "G1 Z2"sv, "G1 X30 Y30"sv})
        output.appendLine(line);
    // Rows come from the view's width and columns from its height, as the pattern always did.
    const int rows = viewWidth / kViewStep, columns = viewHeight / kViewStep;
    for (int r = 0; r < rows; ++r) {
        char y[1 + kFormatFixedMax];
        const std::size_t yLength = WriteWord(y, 'Y', r);
        for (int c = 0; c < columns; ++c) {
            char line[3 + 1 + kFormatFixedMax + 1 + 1 + kFormatFixedMax];
            std::memcpy(line, "G1 ", 3);
            std::size_t length = 3 + WriteWord(line + 3, 'X', c);
            line[length++] = ' ';
            std::memcpy(line + length, y, yLength);
            output.appendLine({line, length + yLength});
            if (BlackAt(source, kViewStep * c + 5, kViewStep * r + 5)) {
                output.appendLine("G1 Z1");
                output.appendLine("G1 Z2");
            }
        }
    }
}

}  // namespace sparkburn
