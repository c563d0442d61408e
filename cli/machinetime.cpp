#include "machinetime.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace sparkburn {
namespace {

struct Axes {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct MachineState {
    Axes position;
    std::optional<double> feed;  // mm/min
    MachineTimeEstimate estimate;
};

std::string_view nextWord(std::string_view& line)
{
    while (!line.empty() && line.front() == ' ') {
        line.remove_prefix(1);
    }
    const std::size_t end = line.find(' ');
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return word;
}

std::optional<double> numberOf(std::string_view word)
{
    double value = 0;
    const char* last = word.data() + word.size();
    const auto [end, error] = std::from_chars(word.data() + 1, last, value);
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

// Applies the X, Y, Z and F words of the rest of a line to `axes` and `feed`.
void readWords(std::string_view rest, Axes& axes, std::optional<double>* feed)
{
    for (std::string_view word = nextWord(rest); !word.empty(); word = nextWord(rest)) {
        const std::optional<double> value = numberOf(word);
        if (!value) {
            continue;
        }
        switch (word.front()) {
        case 'X': axes.x = *value; break;
        case 'Y': axes.y = *value; break;
        case 'Z': axes.z = *value; break;
        case 'F':
            if (feed) {
                *feed = *value;
            }
            break;
        default: break;
        }
    }
}

void move(MachineState& state, std::string_view rest)
{
    Axes target = state.position;
    readWords(rest, target, &state.feed);
    const double dx = target.x - state.position.x;
    const double dy = target.y - state.position.y;
    const double dz = target.z - state.position.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);  // mm
    state.position = target;
    if (distance == 0) {
        return;
    }
    if (!state.feed || *state.feed <= 0) {
        ++state.estimate.movesWithoutFeed;
        return;
    }
    state.estimate.seconds += distance / *state.feed * 60;
}

void runLine(MachineState& state, std::string_view line)
{
    const std::string_view command = nextWord(line);
    if (command == "G1" || command == "G01") {
        move(state, line);
    } else if (command == "G92") {
        readWords(line, state.position, nullptr);
    }
}

}  // namespace

MachineTimeEstimate EstimateMachineTime(std::string_view program)
{
    MachineState state;
    while (!program.empty()) {
        const std::size_t end = program.find('\n');
        std::string_view line = program.substr(0, end);
        program.remove_prefix(end == std::string_view::npos ? program.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        runLine(state, line);
    }
    return state.estimate;
}

}  // namespace sparkburn
