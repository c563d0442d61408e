#include "interrupts.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include "temporaries.h"

namespace sparkburn {

namespace {

[[noreturn]] void EndBy(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);  // the default action ends the whole process here
    _exit(128 + signal);
}

sigset_t g_watched;  // written before the thread starts, read only by it

void* Watch(void*) {
    int signal = 0;
    while (sigwait(&g_watched, &signal) != 0) {
    }
    RemoveTemporaries();
    EndBy(signal);
}

// Its own small stack: the thread only waits and removes a few names, and a run whose address
// space leaves no room for a thread of the stack limit's size must still get this one.
constexpr std::size_t kWatchStackBytes = 256 << 10;

}  // namespace

void WatchInterrupts() {
    sigemptyset(&g_watched);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN)
            sigaddset(&g_watched, signal);
    }
    pthread_sigmask(SIG_BLOCK, &g_watched, nullptr);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWatchStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, Watch, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    // without the thread the signals keep their default actions, as before it was asked for
    if (!started) pthread_sigmask(SIG_UNBLOCK, &g_watched, nullptr);
}

}  // namespace sparkburn
