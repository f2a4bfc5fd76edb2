#pragma once
// Undoing a half-done step when SIGINT, SIGTERM or SIGHUP ends the process: a temporary file
// removed, the terminal's settings put back.

#include <csignal>

namespace zem {

// While it lives, a signal that ends the process (SIGINT, SIGTERM, SIGHUP) first runs
// `action`, then takes its usual course, so the exit status still tells the signal. The action
// runs inside a signal handler: it may only call async-signal-safe functions. Guards nest; the
// innermost action runs first. Not thread-safe (the program has one thread).
class InterruptGuard {
public:
    using Action = void (*)(int signal);

    explicit InterruptGuard(Action action);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction m_previous[3]{};
};

}  // namespace zem
