#pragma once
// How long a machine takes to run a program, worked out from the program's own words.
//
// Assumptions: every G1 move goes straight at the last F word seen (mm/min, an F on the same
// line counts for that move), with no acceleration; a move before the first F word (the
// header's "G1 Z11") is left out and counted in movesWithoutFeed; G92 sets the position without
// moving; every other line (G21, G90, ";" comments) takes no time. Units are millimetres, as
// the program's G21 says.

#include <cstdint>
#include <string_view>

namespace sparkburn {

struct MachineTimeEstimate {
    double seconds = 0;
    std::int64_t movesWithoutFeed = 0;
};

// Lines may end in LF or CR LF.
MachineTimeEstimate EstimateMachineTime(std::string_view program);

}  // namespace sparkburn
