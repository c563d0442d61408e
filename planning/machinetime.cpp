/*
 * Replays a recorded stretch of moves into an estimator that knows the position and feed reached
 * before it, and holds the recorder's slower path for moves made while an axis or the feed is
 * still unknown. Openings are replayed as real moves, since their distance or feed depends on what
 * came before; later moves need only their times added.
 */
#include "machinetime.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace sparkburn {

void MachineTimeEstimator::replay(const MoveRecorder& moves) {
    for (const MoveRecorder::Opening& opening : moves.m_openings) {
        if (opening.givesFeed) setFeed(opening.feed);
        moveTo(opening.givesXY ? opening.to.x : m_position.x,
               opening.givesXY ? opening.to.y : m_position.y,
               opening.givesZ ? opening.to.z : m_position.z);
    }
    // The openings went through moveTo, which leaves the span alone, so their Z moves are counted
    // once, here.
    m_span.follow(moves.m_span);
    double seconds = m_estimate.seconds;
    double recent[MoveRecorder::kRepeat] = {};
    const double* literal = moves.m_seconds.data();
    for (std::size_t i = 0; i < moves.m_times; ++i) {
        // Full words are in m_repeats; the last, partly filled one is still in m_bits. After 70
        // times, indices 64 to 69 read m_bits.
        const std::uint64_t bits =
            i / 64 < moves.m_repeats.size() ? moves.m_repeats[i / 64] : moves.m_bits;
        double& slot = recent[i % MoveRecorder::kRepeat];
        if (((bits >> (i % 64)) & 1) == 0) slot = *literal++;
        // Added one at a time because floating-point sums depend on order; a subtotal could round
        // differently.
        seconds += slot;
    }
    m_estimate.seconds = seconds;
    m_estimate.movesWithoutFeed += moves.m_withoutFeed;
    if (moves.m_knowsXY && moves.m_knowsZ) m_position = moves.m_position;
    if (moves.m_feedGiven) m_feed = moves.m_feed;
}

void MoveRecorder::openXY(double x, double y) {
    m_openings.push_back({m_feed, {x, y, 0}, true, false, m_feedGiven});
    m_position.x = x;
    m_position.y = y;
    m_knowsXY = true;
    // Evaluated after the move is stored, so the first move with everything known is still an
    // opening, and later ones go to move().
    m_opening = !(m_knowsZ && m_feedGiven);
}

void MoveRecorder::openZ(double z) {
    m_openings.push_back({m_feed, {0, 0, z}, false, true, m_feedGiven});
    m_position.z = z;
    m_knowsZ = true;
    m_opening = !(m_knowsXY && m_feedGiven);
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
    if (at == end && count + decimals > 0 && count + decimals <= 15 && decimals <= 8) {
        const double value = static_cast<double>(digits) / kPowers[decimals];
        return negative ? -value : value;
    }
    double value = 0;  // the scientific form, or more digits
    // Parses again from the sign onward; if from_chars fails, value stays 0.
    std::from_chars(text, end, value);
    return value;
}

}  // namespace sparkburn
