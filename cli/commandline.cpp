/*
 * Turns the program's arguments into CliOptions plus an action, and throws UsageError for whatever
 * it refuses. ParseCommandLine walks the arguments once: each option is looked up in kOptions,
 * paired with its value and handed to Apply, which stores it. Numbers and named choices with a
 * converter here are checked at that moment, while texts such as the resolution and the spot are
 * stored as given. Rules that tie several options together wait until the walk is over, because
 * options may come in any order. RefuseOverlappingFiles works on the filled options as a step of
 * its own, which ParseCommandLine does not run.
 */
#include "commandline.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "filesave.h"
#include "jobcount.h"
#include "jobparameters.h"

namespace sparkburn {
namespace {

// A new option needs a value here, a row in kOptions and a case in Apply; if it names a file, it
// also belongs in CheckFileValue. Apply's switch has no default, so a compiler can warn about a
// value left out there.
enum class OptionId {
    Resolution,
    Burn,
    Spot,
    Density,
    Output,
    Preview,
    Uncovered,
    Controller,
    StartGcode,
    EndGcode,
    Acceleration,
    MaxFeed,
    Lf,
    Jobs,
    Plan,
    MaxSparks,
    MinGain,
    RestSpot,
    RestOutput,
    RestBurn,
    Help,
    Version
};

struct OptionSpec {
    // Without the leading dashes, since FindOption compares it with the text after them.
    const char* name;
    OptionId id;
    // When false, the option never consumes the next argument, and "--lf=1" is refused.
    bool takesValue;
};

// Names are matched whole, so an abbreviation such as "--res" is not recognized. The names are
// distinct, so the order of the rows does not affect the lookup.
constexpr std::array kOptions{
    OptionSpec{"resolution", OptionId::Resolution, true},
    OptionSpec{"burn", OptionId::Burn, true},
    OptionSpec{"spot", OptionId::Spot, true},
    OptionSpec{"density", OptionId::Density, true},
    OptionSpec{"output", OptionId::Output, true},
    OptionSpec{"preview", OptionId::Preview, true},
    OptionSpec{"uncovered", OptionId::Uncovered, true},
    OptionSpec{"controller", OptionId::Controller, true},
    OptionSpec{"start-gcode", OptionId::StartGcode, true},
    OptionSpec{"end-gcode", OptionId::EndGcode, true},
    OptionSpec{"acceleration", OptionId::Acceleration, true},
    OptionSpec{"max-feed", OptionId::MaxFeed, true},
    OptionSpec{"lf", OptionId::Lf, false},
    OptionSpec{"jobs", OptionId::Jobs, true},
    OptionSpec{"plan", OptionId::Plan, true},
    OptionSpec{"max-sparks", OptionId::MaxSparks, true},
    OptionSpec{"min-gain", OptionId::MinGain, true},
    OptionSpec{"rest-spot", OptionId::RestSpot, true},
    OptionSpec{"rest-output", OptionId::RestOutput, true},
    OptionSpec{"rest-burn", OptionId::RestBurn, true},
    OptionSpec{"help", OptionId::Help, false},
    OptionSpec{"version", OptionId::Version, false},
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Digits only, 1 to kMaxJobs: a sign, blanks or a suffix are refused rather than guessed at.
int JobsOf(const std::string& value) {
    int jobs = 0;
    const char* end = value.data() + value.size();
    // from_chars stops at the first character it cannot use: "4x" reads 4 and leaves `at` on the
    // x, so only `at == end` shows that the whole text was a number. Too many digits for an int
    // come back as an error.
    const auto [at, error] = std::from_chars(value.data(), end, jobs);
    const bool digits = !value.empty() && value.front() >= '0' && value.front() <= '9';
    if (!digits || error != std::errc() || at != end || jobs < 1 || jobs > kMaxJobs) {
        throw UsageError("option '--jobs' needs a whole number from 1 to " +
                         std::to_string(kMaxJobs) + ", not " + Quoted(value));
    }
    return jobs;
}

// Digits only, from `least` to `most`.
std::int64_t WholeOf(const char* option, const std::string& value, std::int64_t least,
                     std::int64_t most) {
    std::int64_t number = 0;
    const char* end = value.data() + value.size();
    const auto [at, error] = std::from_chars(value.data(), end, number);
    // from_chars accepts a minus sign, and "-0" would then pass as 0 where `least` is 0; looking
    // at the first character refuses it.
    const bool digits = !value.empty() && value.front() >= '0' && value.front() <= '9';
    if (!digits || error != std::errc() || at != end || number < least || number > most) {
        throw UsageError(std::string("option '--") + option + "' needs a whole number from " +
                         std::to_string(least) + " to " + std::to_string(most) + ", not " +
                         Quoted(value));
    }
    return number;
}

// The match is exact, so "Grid" and an empty value are refused too.
PlanKind PlanOf(const std::string& value) {
    if (value == "grid") return PlanKind::Grid;
    if (value == "cover") return PlanKind::Cover;
    throw UsageError("option '--plan' needs 'grid' or 'cover', not " + Quoted(value));
}

// Options that only work together, and a rest spot smaller than the spot the spot's text gives
// (read as the window reads it: not a number gives 600, below 1 gives 1).
void CheckPlan(const CliOptions& options) {
    // A rest run needs both its spot and its own output file, so either one without the other is
    // refused, and a rest burn alone has nothing to apply to.
    const bool rest = options.restSpot.has_value();
    if (rest && options.restOutput.empty())
        throw UsageError("option '--rest-spot' needs '--rest-output FILE'");
    if (!rest && !options.restOutput.empty())
        throw UsageError("option '--rest-output' needs '--rest-spot MICROMETRES'");
    if (!rest && options.restBurn)
        throw UsageError("option '--rest-burn' needs '--rest-spot MICROMETRES'");
    if (options.maxSparks && options.plan != PlanKind::Cover)
        throw UsageError("option '--max-sparks' needs '--plan cover'");
    if (options.minGain && options.plan != PlanKind::Cover && !rest)
        throw UsageError("option '--min-gain' needs '--plan cover' or '--rest-spot'");
    if (!rest) return;
    // With a spot text that is not a number the limit is 600, so a rest spot of 599 passes and 600
    // is refused. With a spot raised to 1 no rest spot fits, since Apply takes none below 1.
    const std::int32_t spot = std::max<std::int32_t>(ParseInteger(options.spot).value_or(600), 1);
    if (*options.restSpot >= spot)
        throw UsageError("option '--rest-spot' needs a spot smaller than the spot of " +
                         std::to_string(spot) + " micrometres, not " +
                         Quoted(std::to_string(*options.restSpot)));
}

// The names in the message are written out by hand, so they must be kept in step with what
// ControllerNamed accepts.
Controller ControllerOf(const std::string& value) {
    if (const auto controller = ControllerNamed(value)) return *controller;
    throw UsageError("option '--controller' needs one of window, linuxcnc, grbl, not " +
                     Quoted(value));
}

// A plain decimal number above 0 ("100", "2.5"): a sign, an exponent, blanks or a suffix are
// refused rather than guessed at.
double PositiveOf(const char* option, const char* unit, const std::string& value) {
    // from_chars would also read "1e3", "-2", "inf" and "nan"; allowing only digits and points
    // keeps these out. It lets "1.2.3" through, which is refused below because reading stops at
    // the second point, short of `end`.
    const bool plain =
        !value.empty() && value.find_first_not_of("0123456789.") == std::string::npos;
    double number = 0;
    const char* end = value.data() + value.size();
    const auto [at, error] = std::from_chars(value.data(), end, number);
    if (!plain || error != std::errc() || at != end || !(number > 0) || !std::isfinite(number)) {
        throw UsageError(std::string("option '--") + option + "' needs a number above 0 (" + unit +
                         "), not " + Quoted(value));
    }
    return number;
}

// `name` is what is looked up, while `argument` is the whole text as typed, for the message. The
// returned reference points into kOptions and so stays valid after the call.
const OptionSpec& FindOption(const std::string& argument, std::string_view name) {
    for (const OptionSpec& known : kOptions) {
        if (name == known.name) {
            return known;
        }
    }
    throw UsageError("unrecognized option " + Quoted(argument));
}

// Stores a value option; returns the action that ends parsing, if any.
std::optional<CliAction> Apply(OptionId id, const std::string& value, CliOptions& options) {
    // When an option is repeated the last value wins, but an earlier value that cannot be used has
    // already thrown.
    switch (id) {
        case OptionId::Resolution:
            options.resolution = value;
            break;
        case OptionId::Burn:
            options.burn = value;
            break;
        case OptionId::Spot:
            options.spot = value;
            break;
        case OptionId::Density:
            options.density = value;
            break;
        case OptionId::Output:
            options.output = value;
            break;
        case OptionId::Preview:
            options.preview = value;
            break;
        case OptionId::Uncovered:
            options.uncovered = value;
            break;
        case OptionId::Controller:
            options.controller = ControllerOf(value);
            break;
        case OptionId::StartGcode:
            options.startGcode = value;
            break;
        case OptionId::EndGcode:
            options.endGcode = value;
            break;
        case OptionId::Acceleration:
            options.acceleration = PositiveOf("acceleration", "mm/s^2", value);
            // The text is kept beside the number, so the value remains available as it was typed.
            options.accelerationText = value;
            break;
        case OptionId::MaxFeed:
            options.maxFeed = PositiveOf("max-feed", "mm/min", value);
            options.maxFeedText = value;
            break;
        case OptionId::Lf:
            options.lf = true;
            break;
        case OptionId::Jobs:
            options.jobs = JobsOf(value);
            break;
        case OptionId::Plan:
            options.plan = PlanOf(value);
            break;
        case OptionId::MaxSparks:
            options.maxSparks = WholeOf("max-sparks", value, 0, INT64_MAX);
            break;
        case OptionId::MinGain:
            options.minGain = WholeOf("min-gain", value, 1, INT64_MAX);
            break;
        case OptionId::RestSpot:
            // WholeOf has already limited the value to INT32_MAX, so the cast loses nothing.
            options.restSpot = static_cast<std::int32_t>(WholeOf("rest-spot", value, 1, INT32_MAX));
            break;
        case OptionId::RestOutput:
            options.restOutput = value;
            break;
        case OptionId::RestBurn:
            options.restBurn = value;
            break;
        case OptionId::Help:
            // Returning an action stops the walk at once: later arguments are not looked at, and
            // no picture is required.
            return CliAction::Help;
        case OptionId::Version:
            return CliAction::Version;
    }
    return std::nullopt;
}

// Must run before Apply, because an empty name means "not given" in CheckPlan and
// RefuseOverlappingFiles. Without it, "--rest-output=" would look as if the option were absent.
void CheckFileValue(const OptionSpec& known, const std::string& value) {
    const bool isFile = known.id == OptionId::Output || known.id == OptionId::Preview ||
                        known.id == OptionId::Uncovered || known.id == OptionId::RestOutput ||
                        known.id == OptionId::StartGcode || known.id == OptionId::EndGcode;
    if (isFile && value.empty()) {
        throw UsageError(std::string("option '--") + known.name + "' needs a file name");
    }
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" counts as an operand, and after "--" everything does, which is how a picture
        // whose name starts with a dash can be given.
        if (optionsEnded || !argument.starts_with('-') || argument == "-") {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // There are no short options, so "-o" ends here, as does a negative number that is not an
        // option's value.
        if (!argument.starts_with("--")) {
            throw UsageError("invalid option " + Quoted(argument));
        }
        // Only the first equals sign splits, so "--output=a=b" gives the value "a=b".
        const std::size_t equals = argument.find('=');
        const bool hasValue = equals != std::string::npos;
        // For "--burn=300" the sign is at 6, so 4 characters from position 2 give "burn". The
        // argument starts with two dashes, so `equals` is at least 2 when found.
        const std::string_view name =
            std::string_view(argument).substr(2, hasValue ? equals - 2 : std::string_view::npos);
        const OptionSpec& known = FindOption(argument, name);
        std::string value;
        if (known.takesValue && hasValue) {
            value = argument.substr(equals + 1);
        } else if (known.takesValue) {
            if (i + 1 >= arguments.size()) {
                throw UsageError(std::string("option '--") + known.name + "' requires an argument");
            }
            // Advancing `i` keeps the loop from reading the value again as an argument. The next
            // argument is taken even if it looks like an option: "--output --lf" names a file
            // "--lf".
            value = arguments[++i];  // taken as it is, so "--burn -300" works
        } else if (hasValue) {
            throw UsageError(std::string("option '--") + known.name +
                             "' doesn't allow an argument");
        }
        CheckFileValue(known, value);
        if (const auto action = Apply(known.id, value, parsed.options)) {
            parsed.action = *action;
            return parsed;
        }
    }
    // PositiveOf never stores 0, so a value above 0 shows that the option was given.
    if (parsed.options.maxFeed > 0 && parsed.options.acceleration <= 0) {
        throw UsageError("option '--max-feed' needs '--acceleration'");
    }
    if (operands.empty()) {
        throw UsageError("missing PICTURE operand");
    }
    if (operands.size() > 1) {
        throw UsageError("extra operand " + Quoted(operands[1]));
    }
    parsed.options.picture = operands.front();
    CheckPlan(parsed.options);
    return parsed;
}

// Throws if an output names the same file as an input or another output. It has to run before an
// output is opened for writing, or the input could already be lost. Two inputs may share a file,
// as both are only read.
void RefuseOverlappingFiles(const CliOptions& options) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--output", &options.output},
        {"--preview", &options.preview},
        {"--uncovered", &options.uncovered},
        {"--rest-output", &options.restOutput},
    };
    // These texts go into the message as they are, including the trailing space before the quoted
    // name.
    const std::pair<const char*, const std::string*> inputs[] = {
        {"the picture file ", &options.picture},
        {"the --start-gcode file ", &options.startGcode},
        {"the --end-gcode file ", &options.endGcode},
    };
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        const auto& [option, name] = outputs[i];
        if (name->empty()) continue;
        for (const auto& [input, inputName] : inputs) {
            if (!inputName->empty() && SameFile(*name, *inputName)) {
                throw UsageError(std::string("option '") + option + "' names " + input +
                                 Quoted(*name));
            }
        }
        // Looking only at earlier rows meets each pair once and never compares an output with
        // itself. If "--output" and "--rest-output" match, this is found at i = 3, j = 0, and the
        // message names "--output" first.
        for (std::size_t j = 0; j < i; ++j) {
            const auto& [earlier, earlierName] = outputs[j];
            if (!earlierName->empty() && SameFile(*earlierName, *name)) {
                throw UsageError(std::string("options '") + earlier + "' and '" + option +
                                 "' name the same file " + Quoted(*name));
            }
        }
    }
}

}  // namespace sparkburn
