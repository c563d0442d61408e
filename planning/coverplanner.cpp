#include "coverplanner.h"

#include <string>

#include "formatfixed.h"

namespace sparkburn::cover {

// The hundredths a word writes for a position of `hundredths`: the same below 1000 mm; from
// there on FormatFixed's five digits keep a tenth, then a millimetre, then fewer.
__attribute__((noinline)) std::int32_t AsWrittenFar(std::int64_t hundredths) {
    const std::string text = FormatFixed(static_cast<long double>(hundredths) / 100, 5, 2);
    return WordHundredths(text).value_or(0);  // within 2^21 pixels, 88 m: always a value
}

// Positions from the picture's left edge to its right, from its top to its bottom.
Lattice LatticeFor(const SourcePicture& source, SparkFrame frame, std::int64_t step) {
    Lattice lattice;
    lattice.step = step;
    lattice.firstX = 0;
    const std::int64_t lastX = 127 * std::int64_t{source.width()} / 30;
    // y = (top - 60 scale b) / (254 scale) pixels lies in [0, height]
    const std::int64_t unit = 60 * frame.scale;
    lattice.topY = FloorDiv(frame.top, unit);
    const std::int64_t bottomY =
        -FloorDiv(-(frame.top - 254 * frame.scale * source.height()), unit);
    lattice.columns = lastX / step + 1;
    while ((std::int64_t{1} << lattice.shift) < lattice.columns) ++lattice.shift;
    lattice.rows = lattice.topY >= bottomY ? (lattice.topY - bottomY) / step + 1 : 0;
    return lattice;
}

// Built twice, with the processor's population count where it has one and without; the loader
// picks one (not under the sanitizers, whose runtime is not yet set up when it does).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("popcnt", "default")))
#endif
std::int64_t
PlanGain(const Planner& planner, WrittenSpark spark, bool checkWhite) {
    return planner.gainHere(spark, checkWhite);
}

}  // namespace sparkburn::cover
