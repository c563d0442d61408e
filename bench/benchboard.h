#pragma once
// A board-sized synthetic picture and do-nothing window parts for the planning benchmarks.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "boardio.h"

namespace sparkburn::bench {

// Black on white: 2 mm black stripes every 5 mm, cut by 1 mm white gaps every 3 mm.
class BoardPicture final : public SourcePicture {
public:
    BoardPicture() : m_pixels(static_cast<std::size_t>(kWidth) * kHeight, kWhite) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (x % 118 < 47 && y % 71 > 23)
                    m_pixels[static_cast<std::size_t>(y) * kWidth + x] = kBlack;
    }
    int width() const override { return kWidth; }
    int height() const override { return kHeight; }
    const std::uint32_t* row(int y) const override {
        return m_pixels.data() + static_cast<std::size_t>(y) * kWidth;
    }

private:
    static constexpr int kWidth = 2362, kHeight = 3780;
    std::vector<std::uint32_t> m_pixels;
};

class NoCanvas final : public PreviewCanvas {
public:
    void setBrush(Rgb) override {}
    void fillRect(int, int, int, int) override {}
    void setPixel(int x, int, Rgb) override { benchmark::DoNotOptimize(x); }
    void ellipse(int, int, int, int) override {}
};

class NoPane final : public OutputPane {
public:
    void clear() override {}
    void appendLine(std::string_view) override {}
};

class NoPump final : public EventPump {
public:
    void processEvents() override {}
};

}  // namespace sparkburn::bench
