// sparkburn [FILE]: the window. Beyond the toolkit's own options it reads one argument, a
// picture to open at start, as the desktop's "Open with" gives it.

#include <QApplication>
#include <QStringList>

#include "terminationclose.h"
#include "tform1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    sparkburn::TForm1 Form1;                 // loads the settings first
    new sparkburn::TerminationClose(Form1);  // owned by the window: SIGTERM saves as a close does
    Form1.show();
    // Opened once the window shows, so a failure's box stands over it and the window goes on.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) Form1.openPicture(arguments.at(1));
    return application.exec();
}
