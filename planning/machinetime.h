#pragma once
// How long a machine takes to run the program a run writes, worked out from the moves as the
// run makes them, each axis at the value of the word the program gives it.
//
// Assumptions: every G1 move goes straight at the last F word seen (mm/min, an F on the same
// line counts for that move), with no acceleration; a move before the first F word (the
// header's "G1 Z11") is left out and counted in movesWithoutFeed; G92 sets the position without
// moving. Units are millimetres, as the program's G21 says.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace sparkburn {

struct MachineTimeEstimate {
    double seconds = 0;
    std::int64_t movesWithoutFeed = 0;
};

struct MachineAxes {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The straight distance (mm) between two positions; every clock forms it this one way. A move
// along one axis (most are) is |d|: in binary floating point, the square root of the rounded
// square of d is |d| again, as long as the square neither overflows nor underflows.
inline double MoveDistance(const MachineAxes& from, const MachineAxes& to) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double dz = to.z - from.z;
    const int moving = (dx != 0) + (dy != 0) + (dz != 0);
    if (moving == 1) {
        const double d = std::fabs(dx + dy + dz);  // the two others are +0
        if (d > 0x1p-500 && d < 0x1p500) return d;
    }
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The targets of the program's last two moves along Z alone, NaN where there were none: the last
// spark's plunge and lift. (The program's Z levels follow one chain, so its Z words reach
// farthest at its ends.)
struct MoveSpan {
    double zBeforeLast = std::numeric_limits<double>::quiet_NaN();
    double zLast = std::numeric_limits<double>::quiet_NaN();

    void takeZMove(double z) {
        zBeforeLast = zLast;
        zLast = z;
    }
    // The moves of `later` after these.
    void follow(const MoveSpan& later) {
        if (std::isnan(later.zLast)) return;
        zBeforeLast = std::isnan(later.zBeforeLast) ? zLast : later.zBeforeLast;
        zLast = later.zLast;
    }
};

class MoveRecorder;

class MachineTimeEstimator {
public:
    // G92: the position becomes (x, y, z) without a move.
    void setPosition(double x, double y, double z) { m_position = {x, y, z}; }
    // A G1 word F: the feed of this move and the ones after it.
    void setFeed(double feed) { m_feed = feed; }
    // A G1 move to (x, y, z) at the current feed; only a move along Z alone (moveZTo) counts
    // as one of the span's Z moves.
    void moveTo(double x, double y, double z) { advance({x, y, z}); }
    // The same along Z or in X and Y alone.
    void moveZTo(double z) {
        m_span.takeZMove(z);
        advance({m_position.x, m_position.y, z});
    }
    void moveXYTo(double x, double y) { advance({x, y, m_position.z}); }
    double z() const { return m_position.z; }
    MachineTimeEstimate estimate() const { return m_estimate; }
    const MoveSpan& span() const { return m_span; }

    // The moves `moves` took, as if they had been made here after the ones before: the same
    // sum, term by term in the same order.
    void replay(const MoveRecorder& moves);

private:
    void advance(const MachineAxes& to) {
        const double distance = MoveDistance(m_position, to);  // mm
        m_position = to;
        if (distance == 0) return;
        if (m_feed <= 0) {
            ++m_estimate.movesWithoutFeed;
            return;
        }
        m_estimate.seconds += distance / m_feed * 60;
    }

    MachineAxes m_position;
    double m_feed = 0;  // mm/min; 0 until the first F word
    MachineTimeEstimate m_estimate;
    MoveSpan m_span;
};

// Takes the moves of a stretch of the program where the position and the feed at its start are
// not yet known (a band of rows written on another thread): the moves until every axis and the
// feed have been given keep their targets (and the feed, if given), each later one its time, for
// MachineTimeEstimator::replay.
class MoveRecorder {
public:
    // Room for `moves` moves without growing (of their times, half: many are repeats).
    void reserve(std::size_t moves) {
        m_repeats.reserve(repeatWords(moves));
        m_seconds.reserve(moves / 2);
    }
    // What `moves` moves reserved so take at most: a repeat bit each, and a time each in a list
    // grown once from the half reserved, both alive while it grows.
    static std::uint64_t bytes(std::uint64_t moves) {
        return sizeof(std::uint64_t) * repeatWords(moves) + sizeof(double) * moves * 3 / 2;
    }
    void setFeed(double feed) {
        m_feed = feed;
        m_feedGiven = true;
    }
    void moveXYTo(double x, double y) {
        if (m_opening) {
            openXY(x, y);
            return;
        }
        move({x, y, m_position.z});
    }
    void moveZTo(double z) {
        m_span.takeZMove(z);
        if (m_opening) {
            openZ(z);
            return;
        }
        move({m_position.x, m_position.y, z});
    }

private:
    friend class MachineTimeEstimator;
    static std::uint64_t repeatWords(std::uint64_t moves) { return (moves + 63) / 64; }
    // A move made while some axis or the feed was still unknown: the axes it gives, at its feed
    // if the stretch had given one, else at the feed the replay finds.
    struct Opening {
        double feed;
        MachineAxes to;
        bool givesXY;
        bool givesZ;
        bool givesFeed;
    };
    void openXY(double x, double y);
    void openZ(double z);
    // As MachineTimeEstimator::moveTo, the time kept for the replay instead of summed.
    void move(const MachineAxes& to) {
        const double distance = MoveDistance(m_position, to);
        m_position = to;
        if (distance == 0) return;
        if (m_feed <= 0) {
            ++m_withoutFeed;
            return;
        }
        record(distance / m_feed * 60);
    }
    void record(double time) {
        double& recent = m_recent[m_slot];
        const bool repeat = m_times >= kRepeat && std::bit_cast<std::uint64_t>(time) ==
                                                      std::bit_cast<std::uint64_t>(recent);
        m_bits |= std::uint64_t{repeat} << (m_times % 64);
        if (!repeat) m_seconds.push_back(time);
        recent = time;
        m_slot = m_slot + 1 == kRepeat ? 0 : m_slot + 1;
        if (++m_times % 64 == 0) {
            m_repeats.push_back(m_bits);
            m_bits = 0;
        }
    }

    // Each later move's time, in order (none for a zero move): moves repeat in a few kinds, and
    // a time equal to the one kRepeat moves before is kept as a bit, any other in m_seconds.
    static constexpr std::size_t kRepeat = 3;
    std::vector<Opening> m_openings;
    std::vector<std::uint64_t> m_repeats;  // a bit a time, from the lowest, 64 to a word
    std::uint64_t m_bits = 0;              // the bits of the word not yet full
    std::vector<double> m_seconds;
    std::size_t m_times = 0;
    double m_recent[kRepeat] = {};  // the last kRepeat times, each at its m_times % kRepeat
    std::size_t m_slot = 0;         // m_times % kRepeat
    std::int64_t m_withoutFeed = 0;
    MoveSpan m_span;
    MachineAxes m_position;
    bool m_knowsXY = false;
    bool m_knowsZ = false;
    bool m_opening = true;  // until both axes and the feed are known
    bool m_feedGiven = false;
    double m_feed = 0;
};

// The value a machine reads from the number of a word the program writes (what FormatFixed
// gives: "-12.345", "1.2346E05"): the double nearest to the decimal text.
double WordValue(const char* text, std::size_t length);

}  // namespace sparkburn
