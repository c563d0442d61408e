#pragma once
// The one place where an exception that leaves a window handler becomes the operator's message.

#include <QString>
#include <functional>

class QWidget;

namespace sparkburn {

// Shows a failure to the operator. The window takes one by injection so that tests see the
// text instead of a modal box.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    // `text` is the box's text: the message with MessageBoxText's full stop.
    virtual void report(const QString& text) = 0;
};

// A "." is added unless the message already ends in a character whose code is at most that
// of "." (so "failed." and "path/" stay as they are, the empty message becomes ".").
QString MessageBoxText(const QString& message);

// The executable's file name without its folder, cut at its first dot, every letter after the
// first in lower case; the first is kept as it is: "/opt/SPARKBURN.EXE" gives "Sparkburn",
// "sparkburn" stays "sparkburn".
QString MessageBoxTitle(const QString& executablePath);

// The message box with the error icon and an OK button, titled after the running executable.
class MessageBoxReporter final : public ErrorReporter {
public:
    explicit MessageBoxReporter(QWidget* parent) : m_parent(parent) {}
    void report(const QString& text) override;

private:
    QWidget* m_parent;
};

// Runs one handler; the message of an exception leaving it goes to `reporter` as the box's
// text, and the window goes on.
// Returns false when the handler failed.
bool RunReported(ErrorReporter& reporter, const std::function<void()>& handler);

}  // namespace sparkburn
