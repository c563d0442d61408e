#pragma once
// Small rasters for the picture tests, and a raster drawn as text to compare whole rows.

#include <QImage>
#include <string>
#include <vector>

#include "colours.h"

namespace sparkburn::test {

inline constexpr Rgb kBlue = 0x0000FF;

// '.' white, '#' black, 'o' green, 'r' red, 'b' blue, '?' anything else
inline std::vector<std::string> Ascii(const QImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            switch (image.pixel(x, y) & 0xFFFFFF) {
                case kWhite:
                    row += '.';
                    break;
                case kBlack:
                    row += '#';
                    break;
                case kGreen:
                    row += 'o';
                    break;
                case kRed:
                    row += 'r';
                    break;
                case kBlue:
                    row += 'b';
                    break;
                default:
                    row += '?';
            }
        }
        rows.push_back(row);
    }
    return rows;
}

inline QImage WhiteRaster(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    return image;
}

}  // namespace sparkburn::test
