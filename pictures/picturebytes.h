#pragma once
// Reading a picture file's bytes, as far as its headers say its picture needs. Standard C++ and
// POSIX only, so the command line reads a bitmap without Qt.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sparkburn {

inline constexpr std::uint64_t kPictureHeadBytes = 4096;

// How many bytes a file of its kind needs, from its first `size` bytes (BitmapBytesNeeded).
using BytesNeeded = std::uint64_t (*)(const std::uint8_t*, std::size_t);

// The file `path` (bytes as the system takes them) as far as `needed` says, asked first with
// kPictureHeadBytes and again while it wants more, and no further: a file that is no picture of
// its kind is refused after its first bytes, however long it is. Only a regular file is read: a
// FIFO or a device (a pipe that never ends, /dev/zero) is refused at once, opened without
// blocking, with the reason "Invalid argument"; a folder with its own. Throws PictureFileError
// "Cannot open file" naming `shownName` with the system's reason, or OutOfMemoryError before a
// buffer grows past what the process may still have.
std::vector<std::uint8_t> ReadPictureBytes(const std::string& path, const std::string& shownName,
                                           BytesNeeded needed);

}  // namespace sparkburn
