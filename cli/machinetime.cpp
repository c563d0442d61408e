#include "machinetime.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace sparkburn {

// The words of one line, split at blanks.
class MachineTimeEstimator::Words {
public:
    explicit Words(std::string_view line) : m_at(line.data()), m_end(line.data() + line.size()) {}

    // The next word, empty at the end of the line.
    std::string_view next() {
        while (m_at != m_end && *m_at == ' ') ++m_at;
        const char* start = m_at;
        while (m_at != m_end && *m_at != ' ') ++m_at;
        return {start, static_cast<std::size_t>(m_at - start)};
    }

private:
    const char* m_at;
    const char* m_end;
};

namespace {

// The fixed form the program writes ("-12.345") from `at` on, up to the first character that
// cannot continue it, read to the same double as from_chars would: the digits make an integer
// below 2^53 and the power of ten is exact, so the one division rounds correctly. Returns where
// the number ends, or nullptr when what is there is no such number.
const char* scanFixed(const char* at, const char* end, double& value) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    const bool negative = at != end && *at == '-';
    at += negative ? 1 : 0;
    std::uint64_t digits = 0;
    int count = 0;
    for (; at != end && *at >= '0' && *at <= '9'; ++at, ++count) {
        digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    int decimals = 0;
    if (at != end && *at == '.') {
        for (++at; at != end && *at >= '0' && *at <= '9'; ++at, ++decimals) {
            digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
        }
    }
    if (count + decimals == 0 || count + decimals > 15 || decimals > 8) {
        return nullptr;
    }
    value = static_cast<double>(digits) / kPowers[decimals];
    value = negative ? -value : value;
    return at;
}

// The whole of [at, end) in that fixed form.
bool readFixed(const char* at, const char* end, double& value) {
    return scanFixed(at, end, value) == end;
}

// The number after a word's letter, in any form from_chars reads (also "1.2346E05").
bool readNumber(std::string_view word, double& value) {
    const char* first = word.data() + 1;
    const char* last = word.data() + word.size();
    if (readFixed(first, last, value)) {
        return true;
    }
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

// Applies the X, Y, Z and F words that follow the command; F only where `feed` is given.
template <class Axes>
void readWords(MachineTimeEstimator::Words& words, Axes& axes, double* feed) {
    for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
        double value = 0;
        if (!readNumber(word, value)) {
            continue;
        }
        switch (word.front()) {
            case 'X':
                axes.x = value;
                break;
            case 'Y':
                axes.y = value;
                break;
            case 'Z':
                axes.z = value;
                break;
            case 'F':
                if (feed) *feed = value;
                break;
            default:
                break;
        }
    }
}

}  // namespace

void MachineTimeEstimator::move(Words& words) {
    Axes target = m_position;
    readWords(words, target, &m_feed);
    moveTo(target);
}

void MachineTimeEstimator::moveTo(const Axes& target) {
    const double dx = target.x - m_position.x;
    const double dy = target.y - m_position.y;
    const double dz = target.z - m_position.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);  // mm
    m_position = target;
    if (distance == 0) {
        return;
    }
    if (m_feed <= 0) {
        ++m_estimate.movesWithoutFeed;
        return;
    }
    m_estimate.seconds += distance / m_feed * 60;
}

void MachineTimeEstimator::runLine(std::string_view line) {
    Words words(line);
    const std::string_view command = words.next();
    if (command == "G1" || command == "G01") {
        move(words);
    } else if (command == "G92") {
        readWords(words, m_position, nullptr);
    }
}

// The moves of a program from this tool ("G1 X4.75 Y157.80 F4800", "G1 Z9.999 F100"): "G1",
// then words of X, Y, Z or F and a number in fixed form, one blank before each, up to LF,
// CR LF or the end of the text. Read in one pass, to the very values the general reading
// gives; any other line is left to it unread.
const char* MachineTimeEstimator::plainMove(const char* at, const char* end) {
    if (end - at < 2 || at[0] != 'G' || at[1] != '1') {
        return nullptr;
    }
    at += 2;
    Axes target = m_position;
    double feed = m_feed;
    while (at != end && *at == ' ') {
        if (++at == end) {
            return nullptr;
        }
        double* word = nullptr;
        switch (*at) {
            case 'X':
                word = &target.x;
                break;
            case 'Y':
                word = &target.y;
                break;
            case 'Z':
                word = &target.z;
                break;
            case 'F':
                word = &feed;
                break;
            default:
                return nullptr;
        }
        at = scanFixed(at + 1, end, *word);
        if (!at) {
            return nullptr;
        }
    }
    if (at != end && *at == '\r') {
        ++at;  // a CR ends the line only before LF or at the end of the text
    }
    if (at != end && *at != '\n') {
        return nullptr;
    }
    m_feed = feed;
    moveTo(target);
    return at == end ? end : at + 1;
}

const char* MachineTimeEstimator::anyLine(const char* at, const char* end) {
    const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    const char* lineEnd = found ? static_cast<const char*>(found) : end;
    std::string_view line(at, static_cast<std::size_t>(lineEnd - at));
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    runLine(line);
    return lineEnd == end ? end : lineEnd + 1;
}

void MachineTimeEstimator::addLines(std::string_view lines) {
    const char* at = lines.data();
    const char* const end = at + lines.size();
    while (at != end) {
        const char* next = plainMove(at, end);
        at = next ? next : anyLine(at, end);
    }
}

MachineTimeEstimate EstimateMachineTime(std::string_view program) {
    MachineTimeEstimator estimator;
    estimator.addLines(program);
    return estimator.estimate();
}

}  // namespace sparkburn
