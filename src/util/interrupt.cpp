#include "util/interrupt.hpp"

#include <signal.h>

namespace zem {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kMaxActions = 8;

// The actions of the living guards, innermost last.
InterruptGuard::Action g_actions[kMaxActions];
volatile sig_atomic_t g_count = 0;

void onSignal(int signal) {
    for (int i = g_count - 1; i >= 0; --i)
        if (i < kMaxActions && g_actions[i]) g_actions[i](signal);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // Delivered once the handler returns, as the signal is blocked while it runs.
    raise(signal);
}

}  // namespace

InterruptGuard::InterruptGuard(Action action) {
    // Block the signals while the table changes, so a handler never sees it half updated.
    sigset_t block, saved;
    sigemptyset(&block);
    for (int signal : kSignals) sigaddset(&block, signal);
    sigprocmask(SIG_BLOCK, &block, &saved);
    if (g_count < kMaxActions) g_actions[g_count] = action;
    g_count = g_count + 1;
    struct sigaction handler {};
    handler.sa_handler = onSignal;
    handler.sa_mask = block;
    for (int i = 0; i < 3; ++i) {
        sigaction(kSignals[i], nullptr, &m_previous[i]);
        // A signal the process was told to ignore stays ignored (nohup).
        if (m_previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &handler, nullptr);
    }
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

InterruptGuard::~InterruptGuard() {
    sigset_t block, saved;
    sigemptyset(&block);
    for (int signal : kSignals) sigaddset(&block, signal);
    sigprocmask(SIG_BLOCK, &block, &saved);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &m_previous[i], nullptr);
    g_count = g_count - 1;
    if (g_count < kMaxActions) g_actions[g_count] = nullptr;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace zem
