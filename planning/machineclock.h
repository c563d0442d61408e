#pragma once
// How long a machine takes to run the program a run writes, worked out from the moves as the
// run makes them, each axis at the value of the word the program gives it.
//
// Assumptions: every G1 move goes straight at the last F word seen (mm/min, an F on the same
// line counts for that move), with no acceleration; a move before the first F word (the
// header's "G1 Z11") is left out and counted in movesWithoutFeed; G92 sets the position without
// moving. Units are millimetres, as the program's G21 says.

#include <cstddef>
#include <cstdint>

namespace sparkburn {

struct MachineTimeEstimate {
    double seconds = 0;
    std::int64_t movesWithoutFeed = 0;
};

class MachineClock {
public:
    // G92: the position becomes (x, y, z) without a move.
    void setPosition(double x, double y, double z) { m_position = {x, y, z}; }
    // A G1 word F: the feed of this move and the ones after it.
    void setFeed(double feed) { m_feed = feed; }
    // A G1 move to (x, y, z) at the current feed.
    void moveTo(double x, double y, double z);
    void moveZTo(double z) { moveTo(m_position.x, m_position.y, z); }
    double z() const { return m_position.z; }
    MachineTimeEstimate estimate() const { return m_estimate; }

private:
    struct Axes {
        double x = 0;
        double y = 0;
        double z = 0;
    };
    Axes m_position;
    double m_feed = 0;  // mm/min; 0 until the first F word
    MachineTimeEstimate m_estimate;
};

// The value a machine reads from the number of a word the program writes (what FormatFixed
// gives: "-12.345", "1.2346E05"): the double nearest to the decimal text.
double WordValue(const char* text, std::size_t length);

}  // namespace sparkburn
