// sparkburn-cli: the Process command without the window. See --help.

#include <QCoreApplication>
#include <iostream>

#include "clirun.h"

int main(int argc, char* argv[]) {
    // The application object finds Qt's image plugins (icons) and decodes argv.
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return sparkburn::RunCommandLine(arguments, std::cout, std::cerr);
}
