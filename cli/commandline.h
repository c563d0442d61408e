#pragma once
// The command line of sparkburn-cli, GNU style: long options with "--name value" or
// "--name=value", "--" ends the options, exactly one PICTURE operand.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "programdialect.h"

namespace sparkburn {

// Every text is kept as the bytes given: a file name need not be UTF-8, and it reaches the
// system exactly as typed.
// The grid of the Process command, or the cover plan.
enum class PlanKind { Grid, Cover };

struct CliOptions {
    // Field texts, read by the window's rules. The defaults are the texts a first start of the
    // window shows.
    std::string resolution = "10";
    std::string burn = "300";
    std::string spot = "400";
    std::string density = "3";
    std::string output;     // empty: standard output
    std::string preview;    // empty: no preview
    std::string uncovered;  // empty: no picture of the black that no spark's disc covers
    std::string picture;
    std::string startGcode;  // empty: no lines of the operator's after the header
    std::string endGcode;    // empty: none before the closing lines
    Controller controller = Controller::Window;
    // The machine's limits for the estimate with acceleration, as given and as read; none
    // (0) unless --acceleration is given.
    std::string accelerationText;
    std::string maxFeedText;
    double acceleration = 0;  // mm/s^2
    double maxFeed = 0;       // mm/min
    bool lf = false;          // LF instead of the controller's line end
    int jobs = 0;  // threads of the run, 1 to kMaxJobs; 0: the cores this process may use
    PlanKind plan = PlanKind::Grid;
    std::optional<std::int64_t> maxSparks;  // the cover plan's budget of sparks
    std::optional<std::int64_t> minGain;    // pixels a cover or rest spark must burn at least
    std::optional<std::int32_t> restSpot;   // micrometres; with restOutput, the rest pass
    std::string restOutput;
    std::optional<std::string> restBurn;  // field text; absent: the burn's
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
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// An output that is the picture itself, or both outputs one file (also through a link or
// another spelling of its folder), would lose a file: a UsageError.
void RefuseOverlappingFiles(const CliOptions& options);

}  // namespace sparkburn
