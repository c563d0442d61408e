#include "interrupts.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "temporaries.h"

namespace sparkburn {

namespace {

[[noreturn]] void endBy(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);  // the default action ends the whole process here
    _exit(128 + signal);
}

}  // namespace

void WatchInterrupts() {
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN)
            sigaddset(&watched, signal);
    }
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    std::thread([watched] {
        int signal = 0;
        while (sigwait(&watched, &signal) != 0) {
        }
        RemoveTemporaries();
        endBy(signal);
    }).detach();
}

}  // namespace sparkburn
