// sparkburn-cli: the Process command without the window. See --help.

#include <clocale>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "clirun.h"
#include "interrupts.h"
#include "largeallocations.h"

int main(int argc, char* argv[]) {
    sparkburn::SetUpAllocatorForCli();  // before any other thread
    // Before any other thread: an interrupt removes the run's temporaries.
    sparkburn::WatchInterrupts();
    // A reader that goes away (| head) is a failed write, reported and given its exit status,
    // not a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    // The system's texts (strerror) in the user's language, as a Qt program has them; numbers
    // never depend on it (FormatFixed, std::to_chars).
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return sparkburn::RunCommandLine(arguments, std::cout, std::cerr);
}
