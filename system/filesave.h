#pragma once
// Saving a file whole or not at all, for pref.ini and the command line's outputs: the new text
// goes to a temporary beside the file, every write and the flush to disk are checked, and only
// then is it renamed over the file. File names are bytes as the system takes them (they need
// not be UTF-8); failures are FileError (fileerror.h).

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "fileerror.h"

namespace sparkburn {

// Swaps what two names hold in one step (renameat2 with RENAME_EXCHANGE).
int ExchangeNames(const char* a, const char* b);

// The calls that put bytes on disk; tests replace one to fail it as a full disk does.
struct SaveCalls {
    ssize_t (*write)(int, const void*, size_t) = ::write;
    int (*fsync)(int) = ::fsync;
    int (*rename)(const char*, const char*) = ::rename;
    int (*fallocate)(int, int, off_t, off_t) = ::fallocate;  // reserves a file's blocks
    int (*link)(const char*, const char*) = ::link;
    int (*exchange)(const char*, const char*) = ExchangeNames;
};

using Pieces = std::vector<std::string_view>;  // written one after the other

// Every byte of `pieces` to `fd`; false with errno set when a write fails.
bool WriteAll(int fd, const Pieces& pieces, const SaveCalls& calls);

// What a name is, following symbolic links.
enum class FileKind { Missing, Regular, Directory, Special };  // Special: device, pipe, socket
FileKind KindOf(const std::string& name);

// Whether two names reach one file: the same device and inode where both exist, otherwise the
// same canonical path (a link, also one that names no file yet, or another spelling of the same
// folder is the same file).
bool SameFile(const std::string& a, const std::string& b);

// The name a chain of symbolic links ends at, as the system follows it (a relative link from
// its own folder); that name need not exist. `name` itself when it is no link, or on a loop.
std::string LinkTarget(const std::string& name);

// The new content of a regular file, or of one not there yet. The constructor writes and
// flushes the temporary; commit() renames it over the file, so several files can be prepared
// first and then committed together. A symbolic link is followed: its file is replaced, or made
// when the link names none yet, and the link stays; a link into a folder that is not there fails
// with the name it leads to (the folder is not made: the link may be stale or mistyped). With
// InPlaceWhenNoTemporary, a folder that refuses a temporary (no write access, read-only) gets an
// existing file rewritten in place at commit() instead, and only once the space for the whole
// new text is reserved, so a full disk leaves the old text whole.
class FileReplacement {
public:
    enum class Fallback { None, InPlaceWhenNoTemporary };

    FileReplacement(const std::string& name, Pieces pieces, Fallback fallback = Fallback::None,
                    const SaveCalls& calls = {});
    // The temporary only, for content written piece by piece with write() and then flushed to
    // disk with finish(), before commit().
    explicit FileReplacement(const std::string& name, const SaveCalls& calls = {});
    ~FileReplacement();  // removes a temporary not committed, and the old file kept
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Throws FileError "Cannot create file ...", leaving the old file whole when a temporary
    // was used. With `keepOld`, the old file stays reachable under a second name until the
    // object ends (a hard link, or where links are refused the temporary's name, swapped with
    // the file's in one step), so restoreOld() can put it back when a later file of the same
    // set fails; only where the file system does neither is there no way back. The temporary
    // and the second name are held for an interrupt to remove (temporaries.h) while they last.
    void commit(bool keepOld = false);
    void restoreOld() noexcept;

    // Throw FileError "Cannot create file ..." and remove the temporary when a write or the
    // flush fails.
    void write(std::string_view piece);
    void finish();

private:
    // False when the file is to be written in place instead; throws when neither can be.
    bool openTemporary(Fallback fallback);
    void writeInPlace();
    bool keepOldAside();
    void dropOld() noexcept;
    // The blocks of `size` bytes from the start of `fd`; false with errno set when they cannot be.
    bool reserve(int fd, off_t size) const;
    [[noreturn]] void fail(int error);

    std::string m_name;       // as given, for messages
    std::string m_target;     // the file itself, symbolic links followed
    std::string m_temporary;  // empty once committed or when writing in place
    std::string m_old;        // the old file's second name, if kept; "-" when there was none
    Pieces m_pieces;          // kept only for writing in place
    SaveCalls m_calls;
    unsigned m_temporaryTicket = 0;  // the names held for an interrupt to remove
    unsigned m_oldTicket = 0;
    int m_fd = -1;  // the temporary while it is written
    bool m_inPlace = false;
};

}  // namespace sparkburn
