// Decoding a board-size bitmap (2362 x 3780, 100 x 160 mm at 600 dpi) in 1, 8 and 24 bpp, against
// a baseline that does the least any decoder must: copy the file's bytes once and write each
// RGB32 pixel of a freshly allocated picture once. The decoder may take at most twice as long.
// Decoded as black bits alone, a 1 bpp board skips the 32-bit picture.

#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmapimage.h"
#include "bmpdecoder.h"

namespace sparkburn {
namespace {

constexpr int kWidth = 2362;
constexpr int kHeight = 3780;

using Bytes = std::vector<std::uint8_t>;

// Pads on a 2.54 mm grid joined by 0.3 mm tracks, the rest white, like a board's copper.
bool IsCopper(int x, int y) {
    const int px = x % 60 - 30;
    const int py = y % 60 - 30;
    const bool pad = px * px + py * py <= 18 * 18;
    const bool rowTrack = (y / 60) % 3 == 0 && std::abs(py) <= 4;
    const bool columnTrack = (x / 60) % 4 == 1 && std::abs(px) <= 4 && (y / 300) % 2 == 0;
    return pad || rowTrack || columnTrack;
}

void Put(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// A bottom-up file with a 40-byte header: palette {black, white} at 1 bpp, a grey ramp at 8.
Bytes BoardFile(int bitCount) {
    const int paletteSize = bitCount == 1 ? 2 : bitCount == 8 ? 256 : 0;
    const std::size_t stride = (std::size_t(kWidth) * bitCount + 31) / 32 * 4;
    const std::uint32_t offset = 14 + 40 + 4 * paletteSize;
    Bytes out = {'B', 'M'};
    Put(out, offset + std::uint32_t(stride * kHeight), 4);
    Put(out, 0, 4);
    Put(out, offset, 4);
    for (std::uint32_t v : {40u, std::uint32_t(kWidth), std::uint32_t(kHeight)}) Put(out, v, 4);
    Put(out, 1, 2);
    Put(out, std::uint32_t(bitCount), 2);
    for (std::uint32_t v : {0u, 0u, 23622u, 23622u, std::uint32_t(paletteSize), 0u}) Put(out, v, 4);
    for (int i = 0; i < paletteSize; ++i) {
        const std::uint32_t grey = bitCount == 1 ? std::uint32_t(i * 255) : std::uint32_t(i);
        Put(out, grey * 0x010101u, 4);
    }
    for (int row = kHeight - 1; row >= 0; --row) {
        Bytes line(stride, 0);
        for (int x = 0; x < kWidth; ++x) {
            const bool white = !IsCopper(x, row);
            if (bitCount == 1 && white) line[x / 8] |= std::uint8_t(0x80 >> (x % 8));
            if (bitCount == 8) line[x] = white ? 255 : 0;
            if (bitCount == 24) std::fill_n(&line[3 * x], 3, white ? 255 : 0);
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

const Bytes& Board(int bitCount) {
    static const Bytes mono = BoardFile(1);
    static const Bytes grey = BoardFile(8);
    static const Bytes colour = BoardFile(24);
    return bitCount == 1 ? mono : bitCount == 8 ? grey : colour;
}

void SetCounters(benchmark::State& state, const Bytes& file) {
    state.SetBytesProcessed(state.iterations() * std::int64_t(file.size()));
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}

void BM_DecodeBoard(benchmark::State& state) {
    const Bytes& file = Board(int(state.range(0)));
    for (auto _ : state) {
        const QImage image = DecodeBitmap(file.data(), file.size());
        benchmark::DoNotOptimize(image.constBits());
    }
    SetCounters(state, file);
}

void BM_Baseline(benchmark::State& state) {
    const Bytes& file = Board(int(state.range(0)));
    Bytes copy(file.size());
    const std::size_t pixels = std::size_t(kWidth) * kHeight;
    for (auto _ : state) {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
        const auto image = std::make_unique_for_overwrite<std::uint32_t[]>(pixels);
        std::fill_n(image.get(), pixels, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(image.get());
        benchmark::ClobberMemory();
    }
    SetCounters(state, file);
}

// What the command line decodes when it needs no colours: the black pixels alone.
void BM_DecodeBoardBlack(benchmark::State& state) {
    const Bytes& file = Board(int(state.range(0)));
    for (auto _ : state) {
        const BlackPlane plane = DecodeBitmapBlack(file.data(), file.size());
        benchmark::DoNotOptimize(plane.blackRow(0));
    }
    SetCounters(state, file);
}

BENCHMARK(BM_DecodeBoard)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBoardBlack)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sparkburn
