#pragma once
// The names a process has made beside the files it replaces (temporaries, and second names that
// keep old files for a way back), so that an interrupt can remove them: the command line's
// interrupt thread calls RemoveTemporaries, and a set of files being renamed into place holds
// it off with a CommitSpan until every one is in place. Any thread may call these.

#include <string>

namespace sparkburn {

// Enters `name` in a fixed table made before any file; the ticket takes it out again. 0, and
// the name left to the caller alone, when the table is full or the name longer than the system
// takes (neither happens to a run, which holds a few names of its folders' length).
unsigned HoldTemporary(const std::string& name) noexcept;
void ReleaseTemporary(unsigned ticket) noexcept;  // 0 does nothing

// mkostemp(pattern, flags) with the table held, the name it makes entered at once: an interrupt
// between the file's making and its entry would leave the file behind. The descriptor, or -1
// with errno set; `ticket` as HoldTemporary gives it.
int MakeHeldTemporary(std::string& pattern, int flags, unsigned& ticket) noexcept;

// While one lives, RemoveTemporaries waits, so that files being put in place are found all old
// or all new.
class CommitSpan {
public:
    CommitSpan();
    ~CommitSpan();
    CommitSpan(const CommitSpan&) = delete;
    CommitSpan& operator=(const CommitSpan&) = delete;
};

// Removes every name held, once no CommitSpan lives. From then on no name is entered and no
// span begins (those calls wait for ever), since the caller is about to end the process.
void RemoveTemporaries() noexcept;

}  // namespace sparkburn
