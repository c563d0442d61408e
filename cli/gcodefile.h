#pragma once
// The operator's own lines for the program (--start-gcode, --end-gcode), read as text.

#include <stdexcept>
#include <string>
#include <vector>

namespace sparkburn {

// A file of lines that cannot be read; the message names it.
class GcodeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr long kGcodeFileMax = 1 << 20;  // bytes

// The lines of a regular file named by these bytes: split at LF, one CR before it dropped, a
// last line without LF kept; at most kGcodeFileMax bytes. A FIFO or a device is refused, as
// for a picture, so a pipe that never ends does not hold the run.
std::vector<std::string> ReadGcodeLines(const std::string& name);

}  // namespace sparkburn
