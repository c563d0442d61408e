#pragma once
// The machine time of a program's text read the plain way, the reference the run's own figure
// is checked against: lines split at LF less one trailing CR, words at blanks, every number
// through std::from_chars; G1 and G01 move at the last F word, G92 sets the position.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "machinetime.h"

namespace sparkburn::test {

inline MachineTimeEstimate PlainMachineTime(const std::string& program) {
    MachineTimeEstimate estimate;
    double at[3] = {0, 0, 0};  // x, y, z, mm
    double feed = 0;           // mm/min
    std::istringstream lines(program);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> words;
        std::istringstream split(line);
        for (std::string word; std::getline(split, word, ' ');)
            if (!word.empty()) words.push_back(word);
        const bool move = !words.empty() && (words[0] == "G1" || words[0] == "G01");
        if (!move && (words.empty() || words[0] != "G92")) continue;
        double target[3] = {at[0], at[1], at[2]};
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string& word = words[i];
            double value = 0;
            const auto [end, error] =
                std::from_chars(word.data() + 1, word.data() + word.size(), value);
            if (error != std::errc() || end != word.data() + word.size()) continue;
            const std::string_view axes = "XYZ";
            if (axes.find(word[0]) != std::string_view::npos) target[axes.find(word[0])] = value;
            if (word[0] == 'F' && move) feed = value;
        }
        const double dx = target[0] - at[0], dy = target[1] - at[1], dz = target[2] - at[2];
        std::copy(target, target + 3, at);
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!move || distance == 0) continue;
        if (feed <= 0) {
            ++estimate.movesWithoutFeed;
            continue;
        }
        estimate.seconds += distance / feed * 60;
    }
    return estimate;
}

}  // namespace sparkburn::test
