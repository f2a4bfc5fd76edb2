#pragma once
// A misbehaving HTTP server on raw sockets (127.0.0.1): it reads each request and answers it
// with one transport fault, so the client's handling of broken connections and broken
// framing can be proved end to end. It also runs a command with a chosen deadline, since
// some faults only end when the client's time-out strikes.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness.hpp"

namespace zem::e2e {

// Sends all of `data` on a socket; false once the peer is gone.
bool sendAll(int fd, std::string_view data);

enum class Fault {
    acceptClose,             // closes the connection as soon as it is accepted
    closeMidHeaders,         // sends half a header block, then closes
    shortBody,               // Content-Length larger than the body sent, then closes
    badChunkSize,            // chunked body whose size line is no hexadecimal number
    overflowingChunkSize,    // chunked body whose size does not fit 64 bits
    duplicateContentLength,  // two Content-Length headers that disagree
    negativeContentLength,   // Content-Length: -1
    nulInHeader,             // a NUL byte inside a header value
    bareCrInHeader,          // a CR not followed by LF inside a header value
    hugeHeader,              // one header of 100 KB
    trickleBody,             // the body at one byte per second
    resetDuringUpload,       // a reset (RST) while the request body is still arriving
    // Behaviours outside the fault matrix, for the time-out cases:
    silent,          // reads the request and never answers
    delayedAnswer,   // the complete, sound answer once `delay` has passed
    slowRedirect,    // after `delay`, a 302 back to the request's own target, forever
    resetMidBody,    // the head and half the body, then a reset (RST)
    holdMidBody,     // the head and half the body, then nothing until the client goes away
    gzipBody,        // the body as given, sent with "Content-Encoding: gzip"
    endlessGzip,     // a gzip header, then the body (a fully flushed deflate piece) again and again
    resetAfterRequest,  // reads the whole request, then a reset (RST) instead of an answer
    // Keeps connections open and answers each request on them, but closes a kept connection
    // (one that already served a request) on a write (any method but GET), after reading it
    // whole and without an answer: a proxy that passes the write on and then drops the line.
    dropWriteOnKeptConnection,
};

// Returns every fault, in declaration order.
const std::vector<Fault>& allFaults();
// Returns the fault's name, as test names show it.
std::string faultName(Fault fault);

// Serves every connection with `fault`; a complete answer would carry `body` with status 200
// (so only the fault can make a client fail).
class FaultServer {
public:
    FaultServer(Fault fault, std::string body, std::string contentType = "application/json",
                std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // Returns "http://127.0.0.1:<port>".
    std::string url() const;
    // Returns the number of connections accepted so far.
    std::size_t connections() const { return m_connections.load(); }
    // Returns the request heads (request line and headers) read so far.
    std::vector<std::string> requestHeads() const;
    // Returns the request bodies read so far (as far as the fault let them arrive).
    std::vector<std::string> requestBodies() const;

private:
    void serve();
    void answer(int fd);
    void serveKept(int fd);

    Fault m_fault;
    std::string m_body;
    std::string m_contentType;
    std::chrono::milliseconds m_delay;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_connections{0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
    std::vector<std::string> m_bodies;
    std::thread m_thread;
    std::vector<std::thread> m_kept;  // one per connection of dropWriteOnKeptConnection
};

// One command of the fault cells: its arguments, the reply a sound server would give,
// the fatal line's start up to the transport's reason ("{url}" stands for the server) and
// what it prints on success.
struct FaultCommand {
    std::string name;
    std::vector<std::string> args;
    std::string body;
    std::string prefix;
    std::string printed;
};

inline constexpr const char* kFaultToken = "tok-7Hq2-fault-secret";

// The file the upload cells send: 4 MB, so a reset can strike while it is still arriving.
const std::string& uploadContent();

struct CellOutcome {
    RunResult run;
    std::set<std::string> filesLeft;  // names in the working folder afterwards
};

// Runs `command` against `server` in a fresh sandbox configured with kFaultToken.
CellOutcome runFaultCell(const FaultServer& server, const FaultCommand& command,
                         const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The files the working folder holds before the command runs.
std::set<std::string> expectedFiles(const FaultCommand& command);

// Checks a failed cell: exit 1 before the deadline, one line starting with the prefix,
// empty stdout, no token, no file left.
void expectFatalCell(const CellOutcome& outcome, const FaultCommand& command, const std::string& url);

// Records the cell's figures as test properties (scripts/reliability.sh sums them):
// crash (ended by a signal or killed at the deadline), token leak, partial files.
void recordCell(const CellOutcome& outcome, const FaultCommand& command, const std::string& suffix = "");

}  // namespace zem::e2e
