#pragma once
// The four field texts read the plain way, as the yardstick for ParseInteger and ReadParameters:
// the integer grammar walked one character at a time, the value summed in 64 bits and compared
// with the 32-bit range only at the end, a hexadecimal pattern turned signed by hand. It shares
// no code with the planning core, so a fault in the core's reader shows as a disagreement.

#include <cstdint>
#include <optional>
#include <string>

namespace sparkburn {

struct BaselineTexts {
    std::string resolution = "10";
    std::string burn = "300";
    std::string spot = "400";
    std::string density = "3";
};

struct BaselineParameters {
    std::int32_t resolution = 10;  // grid points per millimetre, >= 1
    std::int32_t burn = 300;       // millionths of a millimetre of Z per spark
    std::int32_t spot = 600;       // micrometres, >= 1
    std::int32_t density = 3;      // grid steps
};

// The value of a field's text, or nothing where the text does not parse: blanks (only ' '), at
// most one sign, then decimal digits within the signed 32-bit range, or "$", "x", "X", "0x" or
// "0X" and at most 8 significant hexadecimal digits, whose 32-bit pattern is read as signed and
// negated after a "-"; nothing after the number.
std::optional<std::int32_t> BaselineFieldValue(const std::string& text);

// Reads resolution, burn, spot and density in that order: a text that does not parse takes its
// default (10, 300, 600, 3), resolution and spot below 1 become 1, and each text is rewritten
// with the value used as plain decimal.
BaselineParameters BaselineReadFields(BaselineTexts& texts);

}  // namespace sparkburn
