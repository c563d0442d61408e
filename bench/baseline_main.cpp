// sparkburn-cli-baseline: the plain-way run of tests/reference/baseline.cpp behind a minimal
// command line, the yardstick that tools/measure.sh times against sparkburn-cli.
//   sparkburn-cli-baseline [--resolution T] [--burn T] [--spot T] [--density T] PICTURE

#include <QCoreApplication>
#include <QImage>
#include <iostream>

#include "baseline.h"

// Sorts the arguments into option texts and one picture path, loads the picture, then writes the
// whole program to standard output; messages go to standard error, so they never mix with the
// program.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    sparkburn::BaselineTexts texts;
    QString picturePath;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        std::string* target = a == "--resolution" ? &texts.resolution
                              : a == "--burn"     ? &texts.burn
                              : a == "--spot"     ? &texts.spot
                              : a == "--density"  ? &texts.density
                                                  : nullptr;
        // The increment consumes the value, so "--burn 300" moves on two arguments and a repeated
        // option keeps its last value. An option at the very end has no value and falls through to
        // the usage message, as does a second picture.
        if (target && i + 1 < arguments.size()) {
            *target = arguments[++i].toStdString();
        } else if (!target && picturePath.isEmpty()) {
            picturePath = a;
        } else {
            std::cerr << "usage: sparkburn-cli-baseline [--resolution T] [--burn T] [--spot T] "
                         "[--density T] PICTURE\n";
            return 64;
        }
    }
    // With no picture argument the path is still empty, which gives a null image and exit code 66,
    // not the usage message.
    const QImage picture(picturePath);
    if (picture.isNull()) {
        std::cerr << "sparkburn-cli-baseline: cannot read " << picturePath.toStdString() << '\n';
        return 66;
    }
    std::cout << sparkburn::BaselineProgram(picture, texts);
    return std::cout ? 0 : 73;
}
