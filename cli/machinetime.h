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

// Reads a program piece by piece; each piece holds whole lines.
class MachineTimeEstimator {
public:
    void addLines(std::string_view lines);  // lines may end in LF or CR LF
    MachineTimeEstimate estimate() const { return m_estimate; }

    class Words;

private:
    struct Axes {
        double x = 0;
        double y = 0;
        double z = 0;
    };
    // Each reads the line at `at` and returns where the next one starts; plainMove reads only
    // the move lines of this tool's own form and returns nullptr, having read nothing, for
    // any other line.
    const char* plainMove(const char* at, const char* end);
    const char* anyLine(const char* at, const char* end);
    void runLine(std::string_view line);
    void move(Words& words);
    void moveTo(const Axes& target);

    Axes m_position;
    double m_feed = 0;  // mm/min; 0 until the first F word
    MachineTimeEstimate m_estimate;
};

MachineTimeEstimate EstimateMachineTime(std::string_view program);

}  // namespace sparkburn
