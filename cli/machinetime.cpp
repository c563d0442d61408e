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

// The fixed form the program writes ("-12.345"), read to the same double as from_chars would:
// the digits make an integer below 2^53 and the power of ten is exact, so the one division
// rounds correctly. Returns false for anything else.
bool readFixed(const char* at, const char* end, double& value) {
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
    if (at != end || count + decimals == 0 || count + decimals > 15 || decimals > 8) {
        return false;
    }
    value = static_cast<double>(digits) / kPowers[decimals];
    value = negative ? -value : value;
    return true;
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

void MachineTimeEstimator::addLines(std::string_view lines) {
    const char* at = lines.data();
    const char* const end = at + lines.size();
    while (at != end) {
        const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        const char* lineEnd = found ? static_cast<const char*>(found) : end;
        std::string_view line(at, static_cast<std::size_t>(lineEnd - at));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        runLine(line);
        at = lineEnd == end ? end : lineEnd + 1;
    }
}

MachineTimeEstimate EstimateMachineTime(std::string_view program) {
    MachineTimeEstimator estimator;
    estimator.addLines(program);
    return estimator.estimate();
}

}  // namespace sparkburn
