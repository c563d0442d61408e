#include "programdialect.h"

#include <utility>

namespace sparkburn {

namespace {

using namespace std::string_view_literals;

// Lines as LinuxCNC's interpreter reads them: 255 bytes with the terminating NUL.
constexpr std::size_t kLinuxCncLineMax = 254;
// Grbl 1.1 keeps a line's characters outside blanks and comments in a buffer of 80 bytes, its
// NUL included; the whole line stays within 80 so that senders that count characters fit it.
constexpr std::size_t kGrblLineMax = 80;
constexpr std::size_t kGrblKeptMax = 79;

// The characters Grbl keeps of a line: not blanks or control characters, not comments; "("
// opens a comment up to ")" and ";" one to the end of the line.
std::size_t GrblKept(std::string_view line) {
    std::size_t kept = 0;
    bool inParentheses = false;
    for (const char c : line) {
        if (inParentheses) {
            inParentheses = c != ')';
        } else if (c == ';') {
            break;
        } else if (c == '(') {
            inParentheses = true;
        } else if (static_cast<unsigned char>(c) > ' ' && c != '/') {
            ++kept;
        }
    }
    return kept;
}

std::optional<std::string> GrblFault(std::string_view line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E)
            return std::string(
                "a character outside printable ASCII, which Grbl may take as a "
                "command");
        if (c == '?' || c == '!' || c == '~')
            return std::string("'") + c + "', which Grbl takes as a command wherever it comes";
    }
    if (line.size() > kGrblLineMax)
        return "more than " + std::to_string(kGrblLineMax) + " characters";
    if (GrblKept(line) > kGrblKeptMax)
        return "more than " + std::to_string(kGrblKeptMax) +
               " characters outside blanks and comments";
    return std::nullopt;
}

void CheckLines(const ProgramDialect& dialect, const std::vector<std::string>& lines,
                const std::string& what) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto fault = dialect.lineFault(lines[i]))
            throw DialectLineError(what + ", line " + std::to_string(i + 1) + ": " + *fault +
                                   " (--controller " + std::string(dialect.name()) + ")");
    }
}

}  // namespace

std::string_view ProgramDialect::name() const {
    switch (m_controller) {
        case Controller::Window:
            return "window"sv;
        case Controller::LinuxCnc:
            return "linuxcnc"sv;
        case Controller::Grbl:
            return "grbl"sv;
    }
    return {};
}

std::string_view ProgramDialect::headerLift() const {
    return liftHasFeed() ? "G1 Z11 F100"sv : "G1 Z11"sv;
}

std::string ProgramDialect::countLine(std::int64_t count) const {
    if (m_controller == Controller::Window) return ";Искр: " + std::to_string(count);
    return "(Sparks: " + std::to_string(count) + ")";
}

std::vector<std::string_view> ProgramDialect::closingLines() const {
    if (m_controller == Controller::Window) return {};
    return {"G92.1"sv, "M2"sv};
}

std::string_view ProgramDialect::lineEnd() const {
    // Grbl ends a line at CR and again at LF, and answers the empty line between with a second
    // "ok", which puts a sender that counts its answers one line out.
    return m_controller == Controller::Window ? "\r\n"sv : "\n"sv;
}

void ProgramDialect::setStartLines(std::vector<std::string> lines, const std::string& what) {
    CheckLines(*this, lines, what);
    m_startLines = std::move(lines);
}

void ProgramDialect::setEndLines(std::vector<std::string> lines, const std::string& what) {
    CheckLines(*this, lines, what);
    m_endLines = std::move(lines);
}

std::optional<std::string> ProgramDialect::lineFault(std::string_view line) const {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) return std::string("a control character");
    }
    switch (m_controller) {
        case Controller::Window:
            return std::nullopt;
        case Controller::LinuxCnc:
            if (line.size() > kLinuxCncLineMax)
                return "more than " + std::to_string(kLinuxCncLineMax) + " characters";
            return std::nullopt;
        case Controller::Grbl:
            return GrblFault(line);
    }
    return std::nullopt;
}

std::optional<Controller> ControllerNamed(std::string_view name) {
    for (const Controller c : {Controller::Window, Controller::LinuxCnc, Controller::Grbl})
        if (ProgramDialect(c).name() == name) return c;
    return std::nullopt;
}

}  // namespace sparkburn
