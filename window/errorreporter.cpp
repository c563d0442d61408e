/*
 * Turns an exception thrown by a window handler into a message for the operator: RunReported
 * catches it, MessageBoxText punctuates its text, and the reporter passed in shows it.
 */
#include "errorreporter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <exception>
#include <new>

namespace sparkburn {

QString MessageBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() <= u'.') return message;
    return message + u'.';
}

QString MessageBoxTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    // A name such as ".exe" is cut to nothing at its first dot, and front() must not be called on
    // an empty string.
    if (name.isEmpty()) return name;
    return name.front() + name.mid(1).toLower();
}

void MessageBoxReporter::report(const QString& text) {
    QMessageBox box(QMessageBox::Critical, MessageBoxTitle(QCoreApplication::applicationFilePath()),
                    text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool RunReported(ErrorReporter& reporter, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, so the operator reads this wording
        // instead of what().
        reporter.report(MessageBoxText(QStringLiteral("Out of memory")));
    } catch (const std::exception& failure) {
        reporter.report(MessageBoxText(QString::fromUtf8(failure.what())));
    }
    return false;
}

}  // namespace sparkburn
