#include "commandline.h"

#include <array>
#include <optional>

namespace sparkburn {
namespace {

enum class OptionId {
    Resolution,
    Burn,
    Spot,
    Density,
    Output,
    Preview,
    Uncovered,
    Lf,
    Help,
    Version
};

struct OptionSpec {
    const char* name;
    OptionId id;
    bool takesValue;
};

constexpr std::array kOptions{
    OptionSpec{"resolution", OptionId::Resolution, true},
    OptionSpec{"burn", OptionId::Burn, true},
    OptionSpec{"spot", OptionId::Spot, true},
    OptionSpec{"density", OptionId::Density, true},
    OptionSpec{"output", OptionId::Output, true},
    OptionSpec{"preview", OptionId::Preview, true},
    OptionSpec{"uncovered", OptionId::Uncovered, true},
    OptionSpec{"lf", OptionId::Lf, false},
    OptionSpec{"help", OptionId::Help, false},
    OptionSpec{"version", OptionId::Version, false},
};

std::string quoted(const QString& text) { return "'" + text.toStdString() + "'"; }

const OptionSpec& findOption(const QString& argument, const QString& name) {
    for (const OptionSpec& known : kOptions) {
        if (name == QLatin1String(known.name)) {
            return known;
        }
    }
    throw UsageError("unrecognized option " + quoted(argument));
}

// Stores a value option; returns the action that ends parsing, if any.
std::optional<CliAction> apply(OptionId id, const QString& value, CliOptions& options) {
    switch (id) {
        case OptionId::Resolution:
            options.resolution = value.toStdString();
            break;
        case OptionId::Burn:
            options.burn = value.toStdString();
            break;
        case OptionId::Spot:
            options.spot = value.toStdString();
            break;
        case OptionId::Density:
            options.density = value.toStdString();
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
        case OptionId::Lf:
            options.lf = true;
            break;
        case OptionId::Help:
            return CliAction::Help;
        case OptionId::Version:
            return CliAction::Version;
    }
    return std::nullopt;
}

void checkFileValue(const OptionSpec& known, const QString& value) {
    const bool isFile = known.id == OptionId::Output || known.id == OptionId::Preview ||
                        known.id == OptionId::Uncovered;
    if (isFile && value.isEmpty()) {
        throw UsageError(std::string("option '--") + known.name + "' needs a file name");
    }
}

}  // namespace

ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
    ParsedCommandLine parsed;
    QStringList operands;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || !argument.startsWith(QLatin1String("-")) || argument == "-") {
            operands.append(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--"))) {
            throw UsageError("invalid option " + quoted(argument));
        }
        const qsizetype equals = argument.indexOf('=');
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        const OptionSpec& known = findOption(argument, name);
        QString value;
        if (known.takesValue && equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (known.takesValue) {
            if (i + 1 >= arguments.size()) {
                throw UsageError(std::string("option '--") + known.name + "' requires an argument");
            }
            value = arguments[++i];  // taken as it is, so "--burn -300" works
        } else if (equals >= 0) {
            throw UsageError(std::string("option '--") + known.name + "' doesn't allow an argument");
        }
        checkFileValue(known, value);
        if (const auto action = apply(known.id, value, parsed.options)) {
            parsed.action = *action;
            return parsed;
        }
    }
    if (operands.isEmpty()) {
        throw UsageError("missing PICTURE operand");
    }
    if (operands.size() > 1) {
        throw UsageError("extra operand " + quoted(operands[1]));
    }
    parsed.options.picture = operands.front();
    return parsed;
}

}  // namespace sparkburn
