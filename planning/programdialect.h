#pragma once
// How the program is written for the controller that runs it: the header's lift, the number form
// of the coordinate words, the closing lines, the line end, and what a line of the operator's
// own may hold. Decided once per run; the line writers ask it, the moves stay the same.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sparkburn {

// Window: the program exactly as the window writes it. LinuxCnc and Grbl: the same moves, with
// what those controllers need to run it as it is.
enum class Controller { Window, LinuxCnc, Grbl };

// FormatFixed's precision for the full fixed form: 18 significant digits, all an extended real
// holds, so the form stays fixed below 10^18 (every coordinate a run can reach) and a word keeps
// all of its decimals below 10^15 (Z: |burn| < 2148 mm a spark over fewer than 10^11 sparks).
inline constexpr int kFullPrecision = 18;
// The window's precision: from 100 mm on a Z word keeps fewer than three decimals, from 1000 mm
// an X or Y word fewer than two, and from 10^5 the word turns scientific.
inline constexpr int kWindowPrecision = 5;

class ProgramDialect {
public:
    explicit ProgramDialect(Controller controller = Controller::Window)
        : m_controller(controller) {}

    Controller controller() const { return m_controller; }
    // The name --controller takes: "window", "linuxcnc", "grbl".
    std::string_view name() const;

    // The header's lift to Z 11: "G1 Z11", or with the feed a controller needs before it moves.
    std::string_view headerLift() const;
    bool liftHasFeed() const { return m_controller != Controller::Window; }
    // FormatFixed's precision for every coordinate word.
    int precision() const {
        return m_controller == Controller::Window ? kWindowPrecision : kFullPrecision;
    }
    // The comment that counts the sparks: ";Искр: <count>", or plain ASCII in the controller's
    // own comment form.
    std::string countLine(std::int64_t count) const;
    // The lines after the count: the G92 offset cleared and the program ended, or none.
    std::vector<std::string_view> closingLines() const;
    // What ends every line (the command line's --lf may still ask for LF).
    std::string_view lineEnd() const;

    // The operator's lines: after the header, and before the count and the closing lines.
    const std::vector<std::string>& startLines() const { return m_startLines; }
    const std::vector<std::string>& endLines() const { return m_endLines; }
    // Sets them, each checked by lineFault first (the first fault is thrown, with `what`
    // naming where the lines come from and the line's number).
    void setStartLines(std::vector<std::string> lines, const std::string& what);
    void setEndLines(std::vector<std::string> lines, const std::string& what);

    // Why this controller cannot take `line` as it is, or nothing. Every controller: no control
    // character but a tab. LinuxCNC: at most 254 characters. Grbl: printable ASCII only (it
    // takes bytes above 0x7F and "?", "!", "~" as commands wherever they come, comments too),
    // at most 80 characters, of which at most 79 outside blanks and comments (its line buffer).
    std::optional<std::string> lineFault(std::string_view line) const;

private:
    Controller m_controller;
    std::vector<std::string> m_startLines;
    std::vector<std::string> m_endLines;
};

// The controller --controller names, if any.
std::optional<Controller> ControllerNamed(std::string_view name);

// A line of the operator's that the controller cannot take.
class DialectLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace sparkburn
