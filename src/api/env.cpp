/*
 * Connects a handler to the process: commandEnv fills an Env with pointers to process-wide objects
 * the Env does not own, and send forwards a call while noting its failure for the end of the run.
 */
#include "api/env.hpp"

#include <unistd.h>

#include <thread>

#include "api/failure.hpp"
#include "config/store.hpp"
#include "json/output.hpp"

namespace zem::api {

Result<http::Response> Env::send(const Call& call) const {
    auto reply = transport->send(call);
    if (!reply) rememberFailedRequest(reply.error());
    return reply;
}

void Env::log(std::string_view line) const { logLine(line); }

Env commandEnv() {
    Env env;
    env.transport = &api::transport();
    env.output = &json::output();
    env.config = &config::store();
    env.clock.now = [] { return std::chrono::steady_clock::now(); };
    env.clock.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    env.stdinFd = STDIN_FILENO;
    // isatty returns 1 only for a terminal, so a closed descriptor counts as none.
    env.terminals = {isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1, isatty(STDERR_FILENO) == 1};
    return env;
}

}  // namespace zem::api
