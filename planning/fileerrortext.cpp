/*
 * Joins the three parts of a file error into one message, using its own copy of the path.
 */
#include "fileerrortext.h"

#include <algorithm>
#include <filesystem>

namespace sparkburn {

std::string FileErrorText(std::string_view what, std::string_view path, std::string_view reason) {
    std::string native(path);
    // Windows declares this separator as wchar_t, hence the cast to char; on POSIX the replacement
    // below changes nothing.
    constexpr auto kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    std::replace(native.begin(), native.end(), '/', kSeparator);
    std::string text(what);
    text.append(" \"").append(native).append("\". ").append(reason);
    return text;
}

}  // namespace sparkburn
