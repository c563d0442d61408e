#pragma once
// sparkburn-cli without its main: the Process command run headless, so tests can run it
// in-process and compare what it prints with the window's output pane.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sparkburn {

// Exit statuses, one per kind of failure (the BSD sysexits values).
enum ExitStatus : int {
    kExitOk = 0,
    kExitUsage = 64,        // the command line cannot be used
    kExitNotABitmap = 65,   // an icon or a metafile: only a bitmap can be processed
    kExitLineRefused = 65,  // EX_DATAERR too: a --start-gcode or --end-gcode line the
                            // controller cannot take
    kExitNoPicture = 66,    // the picture file cannot be read
    kExitNoGcodeFile = 66,  // EX_NOINPUT too: a --start-gcode or --end-gcode file
    // EX_SOFTWARE, the program could not do its work: out of memory, a grid too large for the
    // resolution, or a failure nothing foresaw
    kExitSoftware = 70,
    kExitCannotWrite = 73,  // the program or the preview cannot be written
};

// `arguments` without the program name, as the bytes the system gave. The program goes to `out`
// (or --output) only when the run succeeded; messages, the summary and progress go to `err`.
// With `countedBytes`, a run's memory check sets it to the most it counted the run to hold
// at once (RunSummary::countedBytes).
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   std::uint64_t* countedBytes = nullptr);

}  // namespace sparkburn

// For a program with Qt Core (the tests), the same with texts, each given to the system as
// QFile::encodeName gives it.
#ifdef QT_CORE_LIB
#include <QFile>
#include <QStringList>

namespace sparkburn {

inline int RunCommandLine(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    std::vector<std::string> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument).toStdString());
    return RunCommandLine(bytes, out, err);
}

}  // namespace sparkburn
#endif
