#include "util/signal_cleanup.hpp"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace zem::signals {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSlots = 8;

// What the handler may touch: fixed storage, a path is published by its flag.
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};
Slot g_slots[kSlots];
struct sigaction g_previous[3];
bool g_installed[3] = {};
int g_guards = 0;  // changed only with the signals held

sigset_t ourSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    return set;
}

int indexOf(int signal) {
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == signal) return i;
    return -1;
}

// Removes the guarded files, puts the signal's previous disposition back and sends the signal
// again: it is delivered when this handler returns, to what would have handled it.
void onSignal(int signal) {
    const int saved = errno;
    for (auto& slot : g_slots)
        if (slot.used.load()) ::unlink(slot.path);
    const int i = indexOf(signal);
    if (i >= 0) {
        ::sigaction(signal, &g_previous[i], nullptr);
        g_installed[i] = false;
    }
    ::raise(signal);
    errno = saved;
}

void install() {
    for (int i = 0; i < 3; ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if (current.sa_handler == SIG_IGN) continue;  // nohup and background jobs keep ignoring it
        struct sigaction ours {};
        ours.sa_handler = &onSignal;
        sigemptyset(&ours.sa_mask);
        for (int s : kSignals) sigaddset(&ours.sa_mask, s);
        if (::sigaction(kSignals[i], &ours, &g_previous[i]) == 0) g_installed[i] = true;
    }
}

void uninstall() {
    for (int i = 0; i < 3; ++i) {
        if (!g_installed[i]) continue;
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
}

}  // namespace

Held::Held() {
    const sigset_t set = ourSignals();
    ::sigprocmask(SIG_BLOCK, &set, &m_saved);
}

Held::~Held() { ::sigprocmask(SIG_SETMASK, &m_saved, nullptr); }

RemoveOnSignal::RemoveOnSignal(const std::string& path) {
    if (path.size() >= PATH_MAX) return;
    const Held held;
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i].used.load()) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].used.store(true);
        m_slot = i;
        break;
    }
    if (m_slot >= 0 && g_guards++ == 0) install();
}

RemoveOnSignal::~RemoveOnSignal() {
    if (m_slot < 0) return;
    const Held held;
    g_slots[m_slot].used.store(false);
    if (--g_guards == 0) uninstall();
}

}  // namespace zem::signals
