/*
 * Estimates how long a G-code program's feed moves take on a machine that speeds up and brakes at
 * a limited rate. Text arrives in pieces and is cut into lines, each line into letter and number
 * words, and the words update a position, a feed and a motion mode that carry over from line to
 * line. Each timed move starts and ends at rest.
 */
#include "acceleratedtime.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sparkburn {

// `feed` is in mm per minute, and a maxFeed of 0 or less caps nothing. With an acceleration of 100
// mm/s^2 and a feed of 3000 (50 mm/s), 100 mm takes 2 + 0.5 = 2.5 s, while 1 mm never reaches full
// speed and takes 2 * sqrt(1 / 100) = 0.2 s.
double AcceleratedMoveSeconds(double distance, double feed, const MachineLimits& limits) {
    const double capped = limits.maxFeed > 0 ? std::min(feed, limits.maxFeed) : feed;
    const double speed = capped / 60;  // mm/s
    const double a = limits.acceleration;
    // Accelerating to `speed` and back takes speed^2 / a mm; a shorter move never reaches it.
    if (distance * a >= speed * speed) return distance / speed + speed / a;
    return 2 * std::sqrt(distance / a);
}

namespace {

// A word's letter and the text of its number, blanks between them allowed.
struct Word {
    char letter;
    // Points into the line being read, so it must not outlive that line.
    std::string_view number;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next word of `line` from `at`, past blanks and comments; false at the end.
bool NextWord(std::string_view line, std::size_t& at, Word& word) {
    for (;;) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at >= line.size() || line[at] == ';') return false;
        if (line[at] != '(') break;
        const std::size_t close = line.find(')', at);
        // An unclosed bracket makes the rest of the line a comment.
        if (close == std::string_view::npos) return false;
        at = close + 1;
    }
    // Takes one character whatever it is, so each call moves on and the caller's loop ends.
    const char letter = line[at++];
    word.letter = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t start = at;
    const auto digit = [&](std::size_t i) {
        return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
    };
    if (at < line.size() && (line[at] == '-' || line[at] == '+')) ++at;
    while (digit(at) || (at < line.size() && line[at] == '.')) ++at;
    // The scientific form the window's program writes from 100000 mm on ("1.0092E005"), read
    // as the clock of the run reads it.
    if (at > start && at < line.size() && (line[at] == 'E' || line[at] == 'e') &&
        (digit(at + 1) ||
         (at + 2 < line.size() && (line[at + 1] == '-' || line[at + 1] == '+') && digit(at + 2)))) {
        // Passes the E and the sign or first digit after it, both checked above.
        at += 2;
        while (digit(at)) ++at;
    }
    word.number = line.substr(start, at - start);
    return true;
}

double NumberOf(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return WordValue(text.data(), text.size());
}

}  // namespace

void AcceleratedClock::read(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            // Kept until its line break comes: "G1 X" and then "10\n" are read as one line.
            m_partial.append(text.substr(at));
            return;
        }
        if (m_partial.empty()) {
            readLine(text.substr(at, end - at));
        } else {
            m_partial.append(text.substr(at, end - at));
            readLine(m_partial);
            m_partial.clear();
        }
        at = end + 1;
    }
}

// Reads a last line that has no line break. Call it after the last piece, since a line still
// arriving would be split in two here.
MachineTimeEstimate AcceleratedClock::estimate() {
    if (!m_partial.empty()) {
        readLine(m_partial);
        m_partial.clear();
    }
    return m_estimate;
}

void AcceleratedClock::readLine(std::string_view line) {
    // Axes the line leaves out keep their old value.
    MachineAxes to = m_position;
    bool axes = false, offset = false;
    Word word{};
    for (std::size_t at = 0; NextWord(line, at, word);) {
        const double value = NumberOf(word.number);
        switch (word.letter) {
            case 'G':
                if (value == 0 || value == 1) m_feedMotion = value == 1;
                if (value == 92) offset = true;  // G92, not G92.1
                break;
            case 'F':
                m_feed = value;
                break;
            case 'X':
                to.x = value;
                axes = true;
                break;
            case 'Y':
                to.y = value;
                axes = true;
                break;
            case 'Z':
                to.z = value;
                axes = true;
                break;
            default:
                break;
        }
    }
    if (!axes) return;
    const double distance = MoveDistance(m_position, to);
    // Updated before the returns below, so an untimed move still sets where the next one starts.
    m_position = to;
    // G92 only renames the current position, and G0 moves are not timed.
    if (offset || !m_feedMotion || distance == 0) return;
    // Without a feed there is no speed to divide by, so the move is counted instead of timed.
    if (m_feed <= 0) {
        ++m_estimate.movesWithoutFeed;
        return;
    }
    m_estimate.seconds += AcceleratedMoveSeconds(distance, m_feed, m_limits);
}

}  // namespace sparkburn
