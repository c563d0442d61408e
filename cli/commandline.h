#pragma once
// The command line of sparkburn-cli, GNU style: long options with "--name value" or
// "--name=value", "--" ends the options, exactly one PICTURE operand.

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace sparkburn {

struct CliOptions {
    // Field texts exactly as given (UTF-8); they are read by the window's rules. The defaults
    // are the texts a first start of the window shows.
    std::string resolution = "10";
    std::string burn = "300";
    std::string spot = "400";
    std::string density = "3";
    QString output;     // empty: standard output
    QString preview;    // empty: no preview
    QString uncovered;  // empty: no picture of the black that no spark's disc covers
    QString picture;
    bool lf = false;  // LF instead of CR LF
};

enum class CliAction { Run, Help, Version };

struct ParsedCommandLine {
    CliAction action = CliAction::Run;
    CliOptions options;
};

// A command line that cannot be used; the message is shown after "sparkburn-cli: ".
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Options are taken in order: --help or --version ends parsing where it stands, so an error
// before it is still reported. A later repeat of an option wins.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

}  // namespace sparkburn
