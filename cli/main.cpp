// sparkburn-cli: the Process command without the window. See --help.

#include <QCoreApplication>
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
    // argv's bytes as they are, before Qt sees them: decoding them as UTF-8 would change a
    // name that is not.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // The application object finds Qt's image plugins (icons).
    QCoreApplication application(argc, argv);
    return sparkburn::RunCommandLine(arguments, std::cout, std::cerr);
}
