#pragma once
// SIGTERM and SIGHUP (the session ending, the terminal gone) close the window as a close request
// does, so FormClose saves the settings; a close that fails to save keeps the window, as ever. The
// handler only writes a byte to a pipe, all a signal handler may safely do; a socket notifier on
// the pipe's other end calls close() from the event loop. A signal the program was started with
// ignored (nohup) stays ignored.

#include <QObject>
#include <QWidget>

class QSocketNotifier;

namespace sparkburn {

class TerminationClose : public QObject {
public:
    // One at a time, on the thread of the event loop; a child of `window`.
    explicit TerminationClose(QWidget& window);
    ~TerminationClose() override;  // the signals' earlier actions back
    TerminationClose(const TerminationClose&) = delete;
    TerminationClose& operator=(const TerminationClose&) = delete;

private:
    void closeWindow();

    QWidget& m_window;
    QSocketNotifier* m_notifier = nullptr;  // a child of this object
};

}  // namespace sparkburn
