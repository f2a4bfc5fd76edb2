#pragma once
// End-to-end harness: a stub Tarvello server with scripted replies and a record of every
// request, and `runZem`, which runs the built binary in a fresh working folder and HOME.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loopback_server.hpp"

namespace httplib {
class Server;
}

namespace zem::e2e {

struct RecordedRequest {
    std::string method;
    std::string path;   // raw, as sent
    std::string query;  // raw, without "?"
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    int remotePort = 0;  // tells the client's connections apart

    // Returns the value of header `name` (case-insensitive), or "" when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // "METHOD path?query", for messages and compact assertions.
    std::string line() const;
};

struct Stub {
    std::string method;
    std::string path;
    std::optional<std::string> query;  // exact raw query; absent matches any
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers = {};
    bool repeat = false;  // answer every matching request, not only the first
};

// A server certificate and its private key, as PEM files.
struct ServerCertificate {
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
};

// Verifies itself when it goes away (unless `verify` ran already): an unmatched request or a
// stub never used fails the test that owns it.
class StubServer {
public:
    StubServer();
    // Speaks TLS with `tls`; a connection whose handshake fails records nothing.
    explicit StubServer(const ServerCertificate& tls);
    ~StubServer();
    StubServer(const StubServer&) = delete;
    StubServer& operator=(const StubServer&) = delete;

    // Returns "http://127.0.0.1:<port>" ("https://" for a TLS server).
    std::string url() const;
    int port() const { return m_port; }

    // Registers a reply; stubs are matched in registration order, each used once unless `repeat`.
    void add(Stub stub);
    void reply(std::string method, std::string path, int status, std::string body,
               std::optional<std::string> query = std::nullopt);

    std::vector<RecordedRequest> requests() const;
    // Lines "METHOD path?query" of every request, in order.
    std::vector<std::string> requestLines() const;
    // Returns how many TCP connections the requests came over.
    std::size_t connections() const;
    // Fails the current test for unmatched requests and for stubs never used.
    void verify() const;

private:
    struct Entry {
        Stub stub;
        int uses = 0;
    };
    // Sets the routes of `server` and starts it listening.
    void start(std::unique_ptr<httplib::Server> server);

    std::string m_scheme = "http";
    std::unique_ptr<test_support::LoopbackServer> m_loop;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_stubs;
    std::vector<RecordedRequest> m_requests;
    std::vector<std::string> m_unmatched;
    mutable bool m_verified = false;
};

// Where the binary's standard input comes from: /dev/null, a regular file, a pipe, or a
// terminal on which each line is typed once a prompt stands on stdout.
enum class StdinKind { none, file, pipe, terminal };

struct RunOptions {
    std::string stdinData;
    StdinKind stdinKind = StdinKind::none;  // none: /dev/null
    std::map<std::string, std::string> env;  // added to PATH and HOME
    std::string stdoutPath;                  // given: standard output goes to this file, not captured
    bool stderrTerminal = false;  // standard error on a terminal (raw: no carriage return added), read into `err`
    std::vector<int> closedFds;   // standard descriptors closed before zem starts
    std::vector<std::string> launcher;  // a command in front of zem; launcher[0] is absolute
    // zem is killed once this has passed; that fails the test unless `mayTimeOut`.
    std::chrono::milliseconds deadline = std::chrono::seconds(30);
    bool mayTimeOut = false;
    // Given: runs on a thread of its own with zem's process id while zem runs.
    std::function<void(pid_t)> whileRunning;
};

struct RunResult {
    int status = -1;  // exit status; 128 + signal when a signal ended it
    std::string out;
    std::string err;
    std::string terminal;  // what the terminal showed (its echo), for StdinKind::terminal
    bool timedOut = false;  // the deadline passed and zem was killed
    std::chrono::milliseconds elapsed{0};
};

// How the built zem is started: in `cwd` with HOME `home`, `env` added to PATH and HOME,
// after the `launcher` words, with `in`, `out` and `err` as its standard descriptors (-1:
// /dev/null) and every other descriptor of the test closed; `closedFds` are closed last.
// Signals the test sends arrive as at a terminal, whatever the test runner ignores.
struct Spawn {
    std::vector<std::string> args;
    std::filesystem::path cwd;
    std::filesystem::path home;
    std::map<std::string, std::string> env;
    std::vector<std::string> launcher;
    int in = -1;
    int out = -1;
    int err = -1;
    std::vector<int> closedFds;
};

// Starts zem as `spawn` says and returns its process id.
pid_t spawnZem(const Spawn& spawn);

// A fresh working folder and HOME for one test, removed afterwards.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    const std::filesystem::path& cwd() const { return m_cwd; }
    const std::filesystem::path& home() const { return m_home; }

    // Writes a file relative to the working folder (or absolute).
    void writeFile(const std::filesystem::path& path, const std::string& content) const;
    std::string readFile(const std::filesystem::path& path) const;
    // Writes ./.zem.yaml pointing at `server` with token "secret".
    void configure(const StubServer& server, const std::string& token = "secret") const;

    RunResult run(const std::vector<std::string>& args, const RunOptions& options = {}) const;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_cwd;
    std::filesystem::path m_home;
};

// Returns the path of the built zem binary.
std::string zemBinary();

// The version the build gives zem, as `--version` and the User-Agent show it.
inline constexpr const char* kVersion = ZEM_VERSION;
inline const std::string kUserAgent = std::string("zem/") + ZEM_VERSION;

}  // namespace zem::e2e
