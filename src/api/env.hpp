#pragma once
// What a leaf's handler works with besides its options: the transport stack its requests go
// through, the output its result is printed by, the configuration, the clock, standard input
// and what is known of the terminals. A handler reaches these only through its `Env`, so a
// test can run a leaf in-process against a fake transport.

#include <chrono>
#include <functional>
#include <string_view>

#include "api/call.hpp"

namespace zem::config {
class Store;
}
namespace zem::json {
class Output;
}

namespace zem::api {

// The time and the pauses of long work (the page pause of a fetch-all, the report-PDF wait).
struct Clock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};

// Whether the standard descriptors are terminals, as found when the command started.
struct Terminals {
    bool input = false;
    bool output = false;
    bool error = false;
};

// The environment one command runs in. For now it points at the process's own objects (the
// transport stack as installed, `json::output()`, `config::store()`); the handler asks for
// them here, so they can become its own without another change to any handler.
struct Env {
    Transport* transport = nullptr;  // the outermost transport: wrappers over the session
    json::Output* output = nullptr;
    config::Store* config = nullptr;
    Clock clock;
    int stdinFd = 0;
    Terminals terminals;

    // Sends `call` through the transport stack; a failed request is remembered for the exit
    // status (see `rememberFailedRequest`).
    Result<http::Response> send(const Call& call) const;
    // Writes a notice on standard error ("Successfully deleted groups").
    void log(std::string_view line) const;
};

// Returns the environment of the command this process runs: its transport stack as installed
// at this moment (the run flags' wrappers included), its output, the configuration store, the
// system clock, descriptor 0 and the terminal facts of descriptors 0–2.
Env commandEnv();

}  // namespace zem::api
