/*
 * Turns G1 moves into running time, either at once in the clock or through a recorder replayed
 * into a clock later. The recorder lists its moves as openings until XY and Z have both been
 * given; after that it keeps times alone, storing one that equals the time kRepeat places earlier
 * as a single bit. Replay therefore runs the openings first, then walks the times in recorded
 * order.
 */
#include "machineclock.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace sparkburn {

void MachineClock::moveTo(double x, double y, double z) {
    const MachineAxes to{x, y, z};
    const double distance = MoveDistance(m_position, to);  // mm
    m_position = to;
    // Tested before the feed, so a move that goes nowhere is not counted in movesWithoutFeed.
    if (distance == 0) {
        return;
    }
    if (m_feed <= 0) {
        ++m_estimate.movesWithoutFeed;
        return;
    }
    // mm over mm/min gives minutes: 10 mm at feed 300 adds 2 seconds.
    m_estimate.seconds += distance / m_feed * 60;
}

void MachineClock::replay(const MoveRecorder& moves) {
    for (const MoveRecorder::Opening& opening : moves.m_openings) {
        setFeed(opening.feed);
        moveTo(opening.givesXY ? opening.to.x : m_position.x,
               opening.givesXY ? opening.to.y : m_position.y,
               opening.givesZ ? opening.to.z : m_position.z);
    }
    double seconds = m_estimate.seconds;
    double recent[MoveRecorder::kRepeat] = {};
    const double* literal = moves.m_seconds.data();
    for (std::size_t i = 0; i < moves.m_times; ++i) {
        double& slot = recent[i % MoveRecorder::kRepeat];
        // A clear bit takes the next stored time, a set bit reuses the slot. The first kRepeat
        // bits are always clear, so no slot is read before it is filled.
        if (((moves.m_repeats[i / 64] >> (i % 64)) & 1) == 0) slot = *literal++;
        seconds += slot;
    }
    m_estimate.seconds = seconds;
    m_estimate.movesWithoutFeed += moves.m_withoutFeed;
    // With an axis never given, the recorder's position is incomplete, and the openings have
    // already brought the clock to the right place.
    if (moves.m_knowsXY && moves.m_knowsZ) m_position = moves.m_position;
    if (moves.m_feedGiven) m_feed = moves.m_feed;
}

void MoveRecorder::moveXYTo(double x, double y) {
    if (!(m_knowsXY && m_knowsZ)) {
        m_openings.push_back({m_feed, {x, y, 0}, true, false});
        m_position.x = x;
        m_position.y = y;
        m_knowsXY = true;
        return;
    }
    move({x, y, m_position.z});
}

void MoveRecorder::moveZTo(double z) {
    if (!(m_knowsXY && m_knowsZ)) {
        // The zeros are placeholders; the flags make replay keep the clock's own X and Y.
        m_openings.push_back({m_feed, {0, 0, z}, false, true});
        m_position.z = z;
        m_knowsZ = true;
        return;
    }
    move({m_position.x, m_position.y, z});
}

// As MachineClock::moveTo, the time kept for the replay instead of summed.
void MoveRecorder::move(const MachineAxes& to) {
    const double distance = MoveDistance(m_position, to);
    m_position = to;
    if (distance == 0) return;
    if (m_feed <= 0) {
        ++m_withoutFeed;
        return;
    }
    const double time = distance / m_feed * 60;
    double& slot = m_recent[m_times % kRepeat];
    // Compared bit for bit, since replay adds the slot's value in place of this one and the sum
    // must not change.
    const bool repeat = m_times >= kRepeat &&
                        std::bit_cast<std::uint64_t>(time) == std::bit_cast<std::uint64_t>(slot);
    if (m_times % 64 == 0) m_repeats.push_back(0);
    m_repeats.back() |= std::uint64_t{repeat} << (m_times % 64);
    if (!repeat) m_seconds.push_back(time);
    slot = time;
    ++m_times;
}

double WordValue(const char* text, std::size_t length) {
    // The fixed form with few digits: they make an integer below 2^53 and the power of ten is
    // exact, so the one division rounds correctly, as from_chars would.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const char* at = text;
    const char* const end = text + length;
    const bool negative = at != end && *at == '-';
    at += negative ? 1 : 0;
    std::uint64_t digits = 0;
    int count = 0;
    for (; at != end && *at >= '0' && *at <= '9'; ++at, ++count)
        digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
    int decimals = 0;
    if (at != end && *at == '.') {
        for (++at; at != end && *at >= '0' && *at <= '9'; ++at, ++decimals)
            digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    // "-12.345" gives 12345 / 1000, negated. Fifteen digits stay below 2^53, and 8 is the last
    // index of kPowers; longer digit runs may wrap, but their result is dropped here.
    if (at == end && count + decimals > 0 && count + decimals <= 15 && decimals <= 8) {
        const double value = static_cast<double>(digits) / kPowers[decimals];
        return negative ? -value : value;
    }
    double value = 0;  // the scientific form, or more digits
    std::from_chars(text, end, value);
    return value;
}

}  // namespace sparkburn
