#pragma once
// The one form of every message about a file that cannot be read or written, as the window,
// the settings file and the command line show it.

#include <string>
#include <string_view>

namespace sparkburn {

// "<what> \"<path>\". <reason>", e.g. "Cannot create file \"/tmp/a.nc\". No space left on
// device": the path with the system's own separators, its other bytes as given.
std::string FileErrorText(std::string_view what, std::string_view path, std::string_view reason);

}  // namespace sparkburn
