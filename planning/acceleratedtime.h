#pragma once
// How long a machine takes to run a program when every move starts and ends at rest and reaches
// its feed only by accelerating at a set rate: true of this program, whose every move, plunge
// and lift turns 90 degrees or reverses. Read from the program's text as a controller reads it.

#include <cstdint>
#include <string>
#include <string_view>

#include "machinetime.h"

namespace sparkburn {

// The machine's limits: one acceleration for every axis and every move (mm/s^2, > 0), and the
// highest feed it runs at (mm/min; 0 for no limit but the program's F words).
struct MachineLimits {
    double acceleration = 0;
    double maxFeed = 0;
};

// The seconds of a straight move of `distance` mm from rest to rest at `feed` mm/min (capped
// at the limit): accelerating, at the feed if it is reached, decelerating. A trapezoid of speed
// over time where the move is long enough to reach its feed (distance >= v^2 / a), else a
// triangle: 2 sqrt(distance / a).
double AcceleratedMoveSeconds(double distance, double feed, const MachineLimits& limits);

// The program's text in pieces of any size, in order: every G1 move (and a line of axis words
// after a G1) at the last F word seen, as AcceleratedMoveSeconds gives it; G0 moves and G92 set
// the position without time; a move before any F word is counted in movesWithoutFeed. Comments
// in parentheses and after ";" are skipped; units are millimetres, as the program's G21 says.
class AcceleratedClock {
public:
    explicit AcceleratedClock(MachineLimits limits) : m_limits(limits) {}
    AcceleratedClock(const AcceleratedClock&) = delete;
    AcceleratedClock& operator=(const AcceleratedClock&) = delete;

    void read(std::string_view text);
    // The estimate of all the text read; a last line without a line end is read too.
    MachineTimeEstimate estimate();

private:
    void readLine(std::string_view line);

    MachineLimits m_limits;
    std::string m_partial;  // the start of a line that the next piece goes on with
    MachineAxes m_position;
    double m_feed = 0;          // mm/min
    bool m_feedMotion = false;  // G1 modal, rather than G0 or none
    MachineTimeEstimate m_estimate;
};

}  // namespace sparkburn
