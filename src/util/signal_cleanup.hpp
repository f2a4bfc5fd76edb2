#pragma once
// Removing files that must not outlive an interrupted run: while a guard lives, SIGINT, SIGTERM
// or SIGHUP first removes its file, then ends the process as that signal would have without it.

#include <signal.h>

#include <string>

namespace zem::signals {

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime (they are delivered once it ends), so
// a file can be created and its guard set up with no moment in between.
class Held {
public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    sigset_t m_saved;  // the signal mask as it was
};

// Removes `path` when one of the three signals arrives while the guard lives. A signal the
// process ignores stays ignored. At most a handful of guards live at once; beyond that the
// guard does nothing (`armed()` is false).
class RemoveOnSignal {
public:
    explicit RemoveOnSignal(const std::string& path);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

    bool armed() const { return m_slot >= 0; }

private:
    int m_slot = -1;
};

}  // namespace zem::signals
