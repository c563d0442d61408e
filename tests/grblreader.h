#pragma once
// A program read as Grbl 1.1 reads what a sender streams to it, line by line, from its own
// rules (protocol.c, gcode.c, serial.c of gnea/grbl 1.1, and its error-code list): the serial
// handler takes "?", "!", "~", Ctrl-X and every byte above 0x7F as realtime commands wherever
// they come, comments included; CR and LF each end a line; blanks, control characters, "/" and
// comments ("(...)", ";" to the end) are dropped and letters upper-cased into a line buffer of
// 79 characters; then every word is a letter and a number, of the words and commands Grbl has.
// Only what a program of moves, offsets, spindle and coolant commands can meet is modelled.

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace sparkburn::test {

enum GrblStatus : int {
    kGrblOk = 0,
    kGrblRealtime = -1,                // a byte the serial handler takes as a command
    kGrblExpectedCommandLetter = 1,    // error:1
    kGrblBadNumberFormat = 2,          // error:2
    kGrblInvalidStatement = 3,         // error:3, a "$" line Grbl does not know
    kGrblNegativeValue = 4,            // error:4
    kGrblOverflow = 11,                // error:11, more than the line buffer holds
    kGrblUnsupportedCommand = 20,      // error:20
    kGrblModalGroupViolation = 21,     // error:21
    kGrblUndefinedFeedRate = 22,       // error:22
    kGrblCommandValueNotInteger = 23,  // error:23
    kGrblWordRepeated = 25,            // error:25
};

// What Grbl keeps between lines.
struct GrblState {
    bool feedSet = false;  // an F word since power-up
    int motion = 0;        // G0 after power-up
};

namespace detail {

inline bool IsRealtime(unsigned char c) {
    return c == '?' || c == '!' || c == '~' || c == 0x18 || c > 0x7F;
}

// protocol.c's filter: the characters that reach the parser, or kGrblOverflow.
inline int FilterLine(std::string_view raw, std::string& line) {
    line.clear();
    bool parentheses = false, semicolon = false;
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (parentheses || semicolon) {
            if (c == ')' && parentheses) parentheses = false;
            continue;
        }
        if (c <= ' ' || c == '/') continue;
        if (c == '(') {
            parentheses = true;
        } else if (c == ';') {
            semicolon = true;
        } else if (line.size() >= 79) {
            return kGrblOverflow;
        } else {
            line.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : ch);
        }
    }
    return kGrblOk;
}

// nuts_bolts.c's read_float: a sign, digits with at most one point, at least one digit.
inline bool ReadNumber(const std::string& line, std::size_t& at, double& value) {
    const std::size_t start = at;
    if (at < line.size() && (line[at] == '-' || line[at] == '+')) ++at;
    bool digits = false, point = false;
    for (; at < line.size(); ++at) {
        if (line[at] >= '0' && line[at] <= '9') {
            digits = true;
        } else if (line[at] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    value = std::strtod(line.substr(start, at - start).c_str(), nullptr);
    return true;
}

// The case labels of a group stay on one line, so that each group reads as a row of a table.
// clang-format off

// gcode.c's G commands (tenths for the dotted ones) and their modal groups.
inline int GGroup(int tenths) {
    switch (tenths) {
        case 40: case 100: case 280: case 281: case 300: case 301: case 920: case 921:
        case 530:
            return 0;  // non-modal
        case 0: case 10: case 20: case 30: case 382: case 383: case 384: case 385: case 800:
            return 1;  // motion
        case 170: case 180: case 190:
            return 2;
        case 900: case 910:
            return 3;
        case 911:
            return 4;
        case 930: case 940:
            return 5;
        case 200: case 210:
            return 6;
        case 400:
            return 7;
        case 431: case 490:
            return 8;
        case 540: case 550: case 560: case 570: case 580: case 590:
            return 12;
        case 610:
            return 13;
        default:
            return -1;
    }
}

inline int MGroup(int value) {
    switch (value) {
        case 0: case 1: case 2: case 30:
            return 4;
        case 3: case 4: case 5:
            return 7;
        case 7: case 8: case 9:
            return 8;
        default:
            return -1;
    }
}

// clang-format on

}  // namespace detail

// The status Grbl answers one line with (a line without its CR or LF), and its state after.
inline int GrblReadLine(std::string_view raw, GrblState& state) {
    for (const char c : raw)
        if (detail::IsRealtime(static_cast<unsigned char>(c))) return kGrblRealtime;
    std::string line;
    if (const int status = detail::FilterLine(raw, line); status != kGrblOk) return status;
    if (line.empty()) return kGrblOk;
    if (line[0] == '$') return kGrblInvalidStatement;  // no system command belongs in a program
    std::set<char> values;
    std::set<std::string> groups;
    bool axisWords = false, axisCommand = false, feedWord = false;
    int motion = state.motion;
    for (std::size_t at = 0; at < line.size();) {
        const char letter = line[at++];
        if (letter < 'A' || letter > 'Z') return kGrblExpectedCommandLetter;
        double value = 0;
        if (!detail::ReadNumber(line, at, value)) return kGrblBadNumberFormat;
        if (letter == 'G' || letter == 'M') {
            const int tenths = static_cast<int>(std::lround(value * 10));
            const bool whole = tenths % 10 == 0;
            const int group = letter == 'G' ? detail::GGroup(tenths) : detail::MGroup(tenths / 10);
            if (group < 0) return whole ? kGrblUnsupportedCommand : kGrblCommandValueNotInteger;
            if (letter == 'M' && !whole) return kGrblCommandValueNotInteger;
            if (!groups.insert(letter + std::to_string(group)).second)
                return kGrblModalGroupViolation;
            if (letter == 'G' && group == 1) motion = tenths;
            if (letter == 'G' && (tenths == 100 || tenths == 280 || tenths == 300 || tenths == 920))
                axisCommand = true;
            continue;
        }
        if (std::string_view("FIJKLNPRSTXYZ").find(letter) == std::string_view::npos)
            return kGrblUnsupportedCommand;  // E, Q, A, ...: words Grbl does not have
        if (!values.insert(letter).second) return kGrblWordRepeated;
        if (std::string_view("FNPST").find(letter) != std::string_view::npos && value < 0)
            return kGrblNegativeValue;
        if (letter == 'F') feedWord = true;
        if (letter == 'X' || letter == 'Y' || letter == 'Z') axisWords = true;
    }
    const bool feedMove =
        axisWords && !axisCommand && (motion == 10 || motion == 20 || motion == 30);
    if (feedMove && !feedWord && !state.feedSet) return kGrblUndefinedFeedRate;
    state.motion = motion;
    state.feedSet = state.feedSet || feedWord;
    return kGrblOk;
}

}  // namespace sparkburn::test
