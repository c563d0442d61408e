#pragma once
// What one spark burns: every pixel whose centre lies within the spot's radius, Spot / 2
// micrometres unrounded (Spot * 600 / 50800 pixels), of the position its X and Y words write.
// Worked out exactly, in whole units of 1 / (254 * scale) pixel: a word's hundredth of a
// millimetre is 60 * scale units, a pixel 254 * scale, the radius 3 * Spot * scale.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sparkburn {

// A spark as its words write it: X and Y in hundredths of a millimetre.
struct WrittenSpark {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const WrittenSpark&) const = default;
};

// The frame of a program's words: X = 0 on the picture's left edge, Y upwards from a bottom
// line `top` units below the picture's top edge.
struct SparkFrame {
    std::int64_t scale = 1;  // units per 1/254 pixel
    std::int64_t top = 0;    // where Y = 0 lies, in units from the top edge

    // The frame of a picture `height` pixels high whose bottom edge is Y = 0.
    static SparkFrame picture(std::int64_t height) { return {1, 254 * height}; }
    // The grid program's: the bottom line lies GridHeight / Resolution millimetres below the
    // top edge, 6000 * GridHeight units of 1 / (254 * Resolution) pixel.
    static SparkFrame grid(std::int64_t gridHeight, std::int32_t resolution) {
        return {resolution, 6000 * gridHeight};
    }
};

// Pixels [first, last) of a row or of a column; empty when last <= first.
struct PixelSpan {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

class SparkDisc {
public:
    SparkDisc(SparkFrame frame, std::int32_t spot);

    // The rows the disc of `spark` reaches, and in row `row` its columns; neither is clipped.
    PixelSpan rows(WrittenSpark spark) const;
    PixelSpan columns(WrittenSpark spark, std::int64_t row) const;

    // The spark's position in units, and a pixel's centre.
    std::int64_t unitX(WrittenSpark spark) const { return 60 * m_frame.scale * spark.x; }
    std::int64_t unitY(WrittenSpark spark) const {
        return m_frame.top - 60 * m_frame.scale * spark.y;
    }
    std::int64_t pixelCentre(std::int64_t pixel) const { return m_pixelHalf * (2 * pixel + 1); }
    std::int64_t radius() const { return m_radius; }
    const SparkFrame& frame() const { return m_frame; }

private:
    PixelSpan spanAround(std::int64_t centre, std::int64_t reach) const;
    SparkFrame m_frame;
    std::int64_t m_radius;     // units
    std::int64_t m_pixelHalf;  // half a pixel, units
};

// The hundredths of a millimetre that a word's number as FormatFixed(…, 5, 2) writes it
// ("12.34", "-0.05", "1.2346E05") stands for; none when it is out of 32 bits.
std::optional<std::int32_t> WordHundredths(std::string_view number);

}  // namespace sparkburn
