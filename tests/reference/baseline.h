#pragma once
// The processing run written the plain way, as the yardstick for the real one: one
// bounds-checked QImage::pixel() per probe, every pixel coordinate recomputed where it is used,
// a vector<vector<bool>> map, and snprintf for every number. Its program must be byte for byte
// the one RunProcessing writes.

#include <QImage>
#include <string>
#include <string_view>

#include "baselinefields.h"

namespace sparkburn {

// What a run leaves: the program as copied from the output pane (each line followed by
// `lineEnd`), the field texts as rewritten, the grid and the spark count.
struct BaselineRun {
    std::string program;
    BaselineTexts fields;
    long long spotRadius = 0;  // pixels
    long long gridWidth = 0;
    long long gridHeight = 0;
    long long sparks = 0;
    long long black = 0;          // black pixels of the picture
    long long covered = -1;       // of those, the ones a spark's disc burns
    long long sparksOnWhite = 0;  // sparks whose disc reaches a white pixel
    long long whiteBurned = 0;    // white pixels burned
};

// With `preview`, also draws the preview as `sparkburn-cli --preview` writes it, at the
// picture's size: green, red where the spot fits, green again where thinning removed a point,
// a black disc per spark (brush and pen are both black, so a disc is every pixel whose centre
// lies in or on the ellipse inscribed in its box) and the sparks' centres red.
BaselineRun BaselineProcess(const QImage& picture, const BaselineTexts& texts,
                            std::string_view lineEnd = "\r\n", QImage* preview = nullptr);

// BaselineProcess(...).program.
std::string BaselineProgram(const QImage& picture, const BaselineTexts& texts,
                            std::string_view lineEnd = "\r\n");

// The number format of the coordinate words, from snprintf's 18 significant digits.
std::string BaselineFormatFixed(long double value, int precision, int decimals);

}  // namespace sparkburn
