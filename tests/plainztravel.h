#pragma once
// What the summary should say of a window program's Z travel and of its words' precision, read
// from the program's text the plain way: the plunge is the line after each move in X and Y,
// every number through std::from_chars, the texts through snprintf (BaselineFormatFixed).

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>

#include "baseline.h"

namespace sparkburn::test {

// The warning lines (each ending in LF, after "sparkburn-cli: warning: ") and the Z travel line.
struct PlainZTravel {
    std::string warnings;
    std::string travel;
};

inline double PlainWordValue(std::string_view word) {
    double value = 0;
    std::from_chars(word.data() + 1, word.data() + word.size(), value);
    return value;
}

inline PlainZTravel PlainZTravelOf(const std::string& program, long long burn) {
    const auto full = [](double value, int decimals) {
        return BaselineFormatFixed(value, 18, decimals);
    };
    double farthest[3] = {0, 0, 11};  // X, Y, Z; the header's lift reaches Z 11
    bool afterMove = false, any = false;
    double first = 0, last = 0;
    std::istringstream lines(program);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word != "G1") continue;
        bool moves = false;
        while (words >> word) {
            const std::string_view axes = "XYZ";
            const std::size_t axis = axes.find(word[0]);
            if (axis == std::string_view::npos) continue;
            const double value = PlainWordValue(word);
            if (std::fabs(value) > std::fabs(farthest[axis])) farthest[axis] = value;
            if (axis < 2) moves = true;
            if (axis == 2 && afterMove) {
                last = value;
                if (!any) first = value;
                any = true;
            }
        }
        afterMove = moves;
    }
    PlainZTravel result;
    const char names[] = "XYZ";
    for (int axis = 0; axis < 3; ++axis) {
        const int whole = axis < 2 ? 1000 : 100;
        const int decimals = axis < 2 ? 2 : 3;
        if (std::fabs(farthest[axis]) < whole) continue;
        const std::string written = BaselineFormatFixed(farthest[axis], 5, decimals);
        const std::string name(1, names[axis]);
        result.warnings +=
            "sparkburn-cli: warning: " + name + " words reach " + full(farthest[axis], decimals) +
            " mm and " +
            (written.find('E') != std::string::npos
                 ? "turn scientific (" + name + written + "), which controllers refuse or misread"
                 : "keep fewer than " + std::to_string(decimals) + " decimals from ±" +
                       std::to_string(whole) + " mm on") +
            "; --controller linuxcnc or grbl writes them in full\n";
    }
    if (!any) {
        result.travel = "Z travel: no plunges";
    } else if (burn == 0) {
        result.travel = "Z travel: every plunge at Z" + full(first, 3) + ": no electrode feed";
    } else {
        result.travel = "Z travel: plunges from Z" + full(first, 3) + (burn > 0 ? " down" : " up") +
                        " to Z" + full(last, 3) + ": " + full(std::fabs(10 - last), 3) +
                        (burn > 0 ? " mm of electrode feed" : " mm climbed");
    }
    return result;
}

}  // namespace sparkburn::test
