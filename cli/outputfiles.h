#pragma once
// Writing the results of a run: all of them or none.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "filesave.h"

namespace sparkburn {

// "Cannot create file \"<full path>\". <reason>", or standard output that cannot be written.
using WriteError = FileError;

// The outputs of one run. Each is prepared when it is added: a file gets a temporary in its
// folder, written whole and flushed to disk; an existing device or pipe (/dev/null, a FIFO), or
// the file a standard stream is open on, is opened, to be written in place, as a shell
// redirection would (a rename would put a plain file in its place). commit() writes the devices,
// pipes and streams, then renames every temporary over its file, so any failure before that leaves
// every earlier file as it was. The pieces must stay valid until commit(); temporaries not
// committed are removed. The program's file may instead be opened first and its temporary written
// as the program is made, then committed with the rest; a device, a pipe or a stream cannot take
// back what it was given, so the program for one is added whole once the run has done everything
// else.
class OutputFiles {
public:
    explicit OutputFiles(const SaveCalls& calls = {});
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    void addFile(const std::string& name, const Pieces& pieces);
    void addStream(std::ostream& out, const Pieces& pieces);
    // The program's file, not one written in place: its temporary, made now; its text goes there,
    // in order, through writeProgram, which throws as commit() would.
    void openProgram(const std::string& name);
    void writeProgram(std::string_view text);
    void commit();

private:
    struct InPlace {
        std::string name;  // as given, for messages
        int fd = -1;       // the device or pipe; -1 for the stream
        std::ostream* stream = nullptr;
        Pieces pieces;
    };
    void writeInPlace(InPlace& target);

    SaveCalls m_calls;
    std::vector<InPlace> m_inPlace;
    std::vector<std::unique_ptr<FileReplacement>> m_files;
    FileReplacement* m_programFile = nullptr;  // one of m_files
};

// Whether an output of that name is written in place rather than replaced: a device, a pipe or
// a socket, or the regular file that standard output or standard error is already open on
// (`--output /dev/stdout >> log.nc` appends to log.nc through that descriptor).
bool WrittenInPlace(const std::string& name);

// Throws WriteError "Cannot write to standard output. <reason>" (a broken pipe included).
void WriteStream(std::ostream& out, const Pieces& pieces);

}  // namespace sparkburn
