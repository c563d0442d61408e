/*
 * Turns SIGTERM and SIGHUP into a window close by way of a file-scope pipe. The constructor opens
 * the pipe and its notifier before installing handlers, so a handler always has somewhere to
 * write. The destructor restores the old actions before closing the descriptors.
 */
#include "terminationclose.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cassert>
#include <cerrno>
#include <csignal>

namespace sparkburn {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};  // [0] read by the notifier, [1] written by the handler
struct sigaction g_earlier[std::size(kSignals)];
bool g_watched[std::size(kSignals)] = {};

void OnSignal(int) {
    // The signal may land between a failed call and its errno check, so write() must not leave its
    // own errno behind.
    const int saved = errno;
    const char byte = 1;
    // a full pipe already holds a close to come
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationClose::TerminationClose(QWidget& window) : QObject(&window), m_window(window) {
    assert(g_pipe[0] < 0);
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the signals keep their way
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationClose::closeWindow);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // Queried before anything is installed, so a signal found ignored never gets the handler,
        // even briefly.
        sigaction(kSignals[i], nullptr, &g_earlier[i]);
        g_watched[i] = g_earlier[i].sa_handler != SIG_IGN;
        if (g_watched[i]) sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationClose::~TerminationClose() {
    if (g_pipe[0] < 0) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (g_watched[i]) sigaction(kSignals[i], &g_earlier[i], nullptr);
        g_watched[i] = false;
    }
    delete m_notifier;  // before its descriptor goes
    m_notifier = nullptr;
    for (int& fd : g_pipe) {
        close(fd);
        fd = -1;
    }
}

void TerminationClose::closeWindow() {
    char bytes[64];
    // Emptied fully, or the notifier would fire again; the non-blocking read ends the loop with
    // -1. Two signals already queued thus make one close request.
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    m_window.close();
}

}  // namespace sparkburn
