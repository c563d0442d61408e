#pragma once
// What the summary says of the program's Z travel, and of words that lose precision in the
// program's number form.

#include <cstdint>
#include <string>
#include <vector>

#include "machinetime.h"
#include "programdialect.h"
#include "sparkdisc.h"

namespace sparkburn {

// "Z travel: plunges from Z<first> down to Z<last>: <feed> mm of electrode feed" (up to, and
// "mm climbed", for a negative burn; "every plunge at Z<level>" for burn 0; "no plunges"),
// the levels as the program's words give them, in the full fixed form. `span` is the clock's
// after the run, whose last two Z moves are the last spark's plunge and lift.
std::string ZTravelText(const ProgramDialect& dialect, std::int32_t burn, std::int64_t sparks,
                        const MoveSpan& span);

// One line for each axis whose words lose digits in the dialect's number form (Z from 100 mm,
// X and Y from 1000 mm) or turn scientific, saying where and which controllers write them
// in full; none when every word is whole. The X and Y words are the `sparks` as written; the Z
// words reach farthest at the ends of the chain of levels at `burn`: the header's Z 11, the first
// spark's plunge and lift, the last's.
std::vector<std::string> PrecisionWarnings(const ProgramDialect& dialect, std::int32_t burn,
                                           const MoveSpan& span,
                                           const std::vector<WrittenSpark>& sparks);

}  // namespace sparkburn
