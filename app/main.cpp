// sparkburn: the window. Reads no command line beyond the toolkit's own options.

#include <QApplication>

#include "tform1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    sparkburn::TForm1 Form1;
    Form1.show();
    return application.exec();
}
