#pragma once
// The one form of every message about a file that cannot be read or written, as the window,
// the settings file and the command line show it, and the exception that carries it. File
// names are bytes as the system takes them (they need not be UTF-8); reasons are the system's
// own texts (strerror).

#include <stdexcept>
#include <string>
#include <string_view>

namespace sparkburn {

// "<what> \"<path>\". <reason>", e.g. "Cannot create file \"/tmp/a.nc\". No space left on
// device": the path with the system's own separators, its other bytes as given.
std::string FileErrorText(std::string_view what, std::string_view path, std::string_view reason);

// A file that cannot be read or written: FileErrorText(what, full path, reason).
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    FileError(std::string_view what, const std::string& name, std::string_view reason);
};

// "Cannot create file" / "Cannot open file" with AbsoluteName(name) and the system's text for
// `error`.
FileError CannotCreate(const std::string& name, int error);
FileError CannotOpen(const std::string& name, int error);

// `name` made absolute against the working folder, "." and ".." taken out by their text (as
// QDir::cleanPath does), every other byte kept: the full path a message shows.
std::string AbsoluteName(const std::string& name);

}  // namespace sparkburn
