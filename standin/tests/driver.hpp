#pragma once
// Scenario driver: starts tarvello-standin as a child process, logs zem in to it from a fresh
// working folder, runs zem commands and reads their JSON output.

#include <filesystem>
#include <string>
#include <vector>

#include "json.hpp"

namespace standin::scenario {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
    // The standard output as JSON (fails the test when it is not JSON).
    Json json() const;
};

// A running stand-in; stopped with SIGTERM when the value goes.
class StandIn {
public:
    // `extraArgs` are added to "--port 0 --token <token> --quiet --pdf-pending-polls 1".
    explicit StandIn(std::vector<std::string> extraArgs = {}, std::string token = "scenario-token");
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    const std::string& url() const { return m_url; }
    const std::string& token() const { return m_token; }
    // Sends `signal` and returns the exit status (or 128 + the signal that ended it).
    int stop(int signal);

private:
    int m_pid = -1;
    std::string m_url;
    std::string m_token;
};

// A working folder that is also HOME, removed afterwards.
class Workspace {
public:
    Workspace();
    ~Workspace();
    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path path(const std::string& name) const { return m_dir / name; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;

    // Runs zem with `args` in the folder; `stdinFile` given: a regular file with it is stdin.
    Result zem(const std::vector<std::string>& args, const std::string* stdinFile = nullptr) const;
    // Logs in to `server` (fails the test when login fails).
    void login(const StandIn& server) const;

private:
    std::filesystem::path m_dir;
};

// Runs `program` with `args` in `cwd` with HOME=`cwd`.
Result runProgram(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& cwd,
                  const std::string* stdinFile = nullptr);

// Fetches `path` from the server with the token, as raw bytes (status in `status`).
std::string fetch(const StandIn& server, const std::string& path, int* status = nullptr);

// The identifiers of the elements of a JSON list.
std::vector<std::int64_t> ids(const Json& list);

}  // namespace standin::scenario
