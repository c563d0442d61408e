// FormatFixed against the standard formatters on the coordinates the emitter writes.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <vector>

#include "formatfixed.h"
#include "formatfixed_detail.h"

namespace {

constexpr std::size_t kCount = 1 << 16;  // values per set, a power of two for the index mask

// X words along a 6553.6 mm row at Resolution 10, mixed with Y words of a 100 mm grid at
// Resolution 7 (GridHeight / Res - j / Res), both in extended precision.
std::vector<long double> XyValues() {
    std::vector<long double> v;
    for (std::size_t k = 0; k < kCount; ++k) {
        if (k % 2 == 0) {
            v.push_back(static_cast<long double>(k) / 10);
        } else {
            v.push_back(static_cast<long double>(700) / 7 - static_cast<long double>(k % 700) / 7);
        }
    }
    return v;
}

// Plunge and lift levels at Burn 300: the stored double, then that double + 0.5 in extended.
std::vector<long double> ZValues() {
    std::vector<long double> v;
    double z = 10.0;
    while (v.size() < kCount) {
        z = static_cast<double>(z - 300 / 1000000.0L);
        v.push_back(z);
        v.push_back(z + 0.5L);
    }
    return v;
}

const std::vector<long double> kXY = XyValues();
const std::vector<long double> kZ = ZValues();

template <typename Format>
void Run(benchmark::State& state, const std::vector<long double>& values, Format format) {
    char text[64];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format(text, values[i]));
        benchmark::ClobberMemory();
        i = (i + 1) & (kCount - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatFixed(benchmark::State& state, const std::vector<long double>& values, int precision,
                    int decimals) {
    Run(state, values, [=](char* out, long double v) {
        return sparkburn::FormatFixed(out, v, precision, decimals);
    });
}

void BM_FormatFixedReference(benchmark::State& state, const std::vector<long double>& values,
                             int precision, int decimals) {
    Run(state, values, [=](char* out, long double v) {
        return sparkburn::detail::FormatFixedReference(out, v, precision, decimals);
    });
}

void BM_SnprintfFixed(benchmark::State& state, const std::vector<long double>& values,
                      int decimals) {
    Run(state, values,
        [=](char* out, long double v) { return std::snprintf(out, 64, "%.*Lf", decimals, v); });
}

void BM_ToCharsFixed(benchmark::State& state, const std::vector<long double>& values,
                     int decimals) {
    Run(state, values, [=](char* out, long double v) {
        return std::to_chars(out, out + 64, v, std::chars_format::fixed, decimals).ptr;
    });
}

// One spark's three numbers in emission order: X (5, 2) along a row at Resolution 10, then the
// plunge and the lift Z (5, 3). Items are numbers.
void BM_Spark(benchmark::State& state) {
    char text[64];
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sparkburn::FormatFixed(text, static_cast<long double>(k) / 10, 5, 2));
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(sparkburn::FormatFixed(text, kZ[k], 5, 3));
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(sparkburn::FormatFixed(text, kZ[k + 1], 5, 3));
        benchmark::ClobberMemory();
        k = (k + 2) & (kCount - 1);
    }
    state.SetItemsProcessed(3 * state.iterations());
}

BENCHMARK_CAPTURE(BM_FormatFixed, XY, kXY, 5, 2);
BENCHMARK_CAPTURE(BM_FormatFixed, Z, kZ, 5, 3);
BENCHMARK(BM_Spark);
BENCHMARK_CAPTURE(BM_FormatFixedReference, XY, kXY, 5, 2);
BENCHMARK_CAPTURE(BM_FormatFixedReference, Z, kZ, 5, 3);
BENCHMARK_CAPTURE(BM_SnprintfFixed, XY, kXY, 2);
BENCHMARK_CAPTURE(BM_SnprintfFixed, Z, kZ, 3);
BENCHMARK_CAPTURE(BM_ToCharsFixed, XY, kXY, 2);
BENCHMARK_CAPTURE(BM_ToCharsFixed, Z, kZ, 3);

}  // namespace
