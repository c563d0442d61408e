#include "temporaries.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sparkburn {

namespace {

// A run holds at most a temporary and an old file's second name for each of its three outputs.
constexpr std::size_t kSlots = 16;

struct Slot {
    unsigned ticket = 0;  // 0: free
    char name[PATH_MAX];
};

// Plain statics of constant initialisation, so they are there before any file is made.
std::mutex g_tableLock;   // the table
std::mutex g_commitLock;  // taken before g_tableLock where both are
std::array<Slot, kSlots> g_slots;
unsigned g_lastTicket = 0;

// With g_tableLock held.
unsigned Enter(const std::string& name) noexcept {
    if (name.size() >= PATH_MAX) return 0;
    for (Slot& slot : g_slots) {
        if (slot.ticket != 0) continue;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        if (++g_lastTicket == 0) ++g_lastTicket;
        slot.ticket = g_lastTicket;
        return slot.ticket;
    }
    return 0;
}

}  // namespace

unsigned HoldTemporary(const std::string& name) noexcept {
    const std::lock_guard<std::mutex> lock(g_tableLock);
    return Enter(name);
}

int MakeHeldTemporary(std::string& pattern, int flags, unsigned& ticket) noexcept {
    const std::lock_guard<std::mutex> lock(g_tableLock);
    const int fd = mkostemp(pattern.data(), flags);
    ticket = fd >= 0 ? Enter(pattern) : 0;
    return fd;
}

void ReleaseTemporary(unsigned ticket) noexcept {
    if (ticket == 0) return;
    const std::lock_guard<std::mutex> lock(g_tableLock);
    for (Slot& slot : g_slots) {
        if (slot.ticket == ticket) slot.ticket = 0;
    }
}

CommitSpan::CommitSpan() { g_commitLock.lock(); }

CommitSpan::~CommitSpan() { g_commitLock.unlock(); }

void RemoveTemporaries() noexcept {
    // both kept locked: the process ends while they are held
    g_commitLock.lock();
    g_tableLock.lock();
    for (Slot& slot : g_slots) {
        if (slot.ticket != 0) unlink(slot.name);
        slot.ticket = 0;
    }
}

}  // namespace sparkburn
