// Spot-fit sampling of a board-sized picture, 2362 x 3780 pixels (100 x 160 mm at 600 dpi), at
// Resolution 20 with the 400 um spot: up to nine pixel reads per grid point.

#include <benchmark/benchmark.h>

#include <vector>

#include "sampling.h"

namespace sparkburn {
namespace {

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

void BM_SampleSparkMap(benchmark::State& state) {
    const BoardPicture picture;
    const std::int32_t resolution = 20;
    const auto columns = static_cast<std::int32_t>(GridWidth(picture.width(), resolution));
    const auto rows = static_cast<std::int32_t>(GridHeight(picture.height(), resolution));
    const PixelTable pixelOf = MakePixelTable(std::max(columns, rows), resolution);
    NoCanvas canvas;
    NoPane pane;
    NoPump pump;
    for (auto _ : state) {
        TSparkMap map(columns, rows);
        SampleSparkMap(picture, static_cast<std::int32_t>(SpotRadiusPx(400)), pixelOf, map,
                       RunWindow{canvas, pane, pump});
        benchmark::DoNotOptimize(map.rowPoints(0));
    }
    state.SetItemsProcessed(state.iterations() * columns * rows);  // grid points
}
BENCHMARK(BM_SampleSparkMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkburn
