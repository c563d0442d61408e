/*
 * Turns a file name and an errno value into a throwable error. CannotCreate and CannotOpen pass
 * the name through AbsoluteName, and the FileError constructor hands the parts to FileErrorText
 * for the final message.
 */
#include "fileerror.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace sparkburn {

namespace {

std::string CurrentFolder() {
    // With a null buffer getcwd allocates the result itself, so free must release it; on failure
    // the root stands in.
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string("/");
}

}  // namespace

std::string FileErrorText(std::string_view what, std::string_view path, std::string_view reason) {
    std::string native(path);
    constexpr auto kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    std::replace(native.begin(), native.end(), '/', kSeparator);
    std::string text(what);
    text.append(" \"").append(native).append("\". ").append(reason);
    return text;
}

FileError::FileError(std::string_view what, const std::string& name, std::string_view reason)
    : std::runtime_error(FileErrorText(what, name, reason)) {}

// The code arrives by value, so a getcwd inside AbsoluteName that changes errno cannot alter the
// reason shown.
FileError CannotCreate(const std::string& name, int error) {
    return FileError("Cannot create file", AbsoluteName(name), std::strerror(error));
}

FileError CannotOpen(const std::string& name, int error) {
    return FileError("Cannot open file", AbsoluteName(name), std::strerror(error));
}

std::string AbsoluteName(const std::string& name) {
    const std::string whole = !name.empty() && name[0] == '/' ? name : CurrentFolder() + "/" + name;
    // These views point into `whole`, which must stay unchanged until `clean` is built.
    std::vector<std::string_view> parts;
    std::string_view rest(whole);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root ".." has nothing to remove: "/../a//b" gives "/a/b".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string clean;
    for (const std::string_view part : parts) clean.append("/").append(part);
    // "/a/.." leaves no parts, hence the root.
    return clean.empty() ? std::string("/") : clean;
}

}  // namespace sparkburn
