/*
 * Plays an HTTP server on the loopback address that misbehaves in one chosen way, and judges how a
 * command copes with it. A background thread accepts connections and normally handles them one
 * after another: it reads the request, records it, waits for the configured delay and sends the
 * faulty reply. The fault for kept connections gets a thread per connection instead. The recorded
 * heads and bodies are shared with the test under a mutex, and the loops watch a stop flag so that
 * the destructor can join. runFaultCell runs a command against such a server, and expectFatalCell
 * or recordCell evaluates the outcome.
 */
#include "fault_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "cases.hpp"
#include "harness.hpp"

namespace zem::e2e {

// Loops because send may accept just part of the data. False means the peer is gone or the send
// failed, which callers use to stop early.
bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the whole test process.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

using Clock = std::chrono::steady_clock;

// Reads into `buffer`, waiting at most 5 s for data; false at the end of the stream.
bool readSome(int fd, std::string& buffer) {
    pollfd p{fd, POLLIN, 0};
    // A timeout and a poll error also return false, so callers cannot tell them from the end of
    // the stream.
    if (::poll(&p, 1, 5000) <= 0) return false;
    char chunk[16384];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

// The head must still carry the line break of its last header, because lines are found through the
// break before them. The request line is thereby skipped, names are compared without regard to
// case, and a head without the header counts as 0.
std::size_t contentLengthOf(std::string_view head) {
    std::size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string_view::npos) {
        pos += 2;
        auto line = head.substr(pos, head.find("\r\n", pos) - pos);
        static constexpr std::string_view kName = "content-length:";
        if (line.size() < kName.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < kName.size(); ++i)
            same = same && std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        // The copy provides the terminating null that strtoull needs, and strtoull itself skips
        // the blank after the colon.
        if (same) return std::strtoull(std::string(line.substr(kName.size())).c_str(), nullptr, 10);
    }
    return 0;
}

// Closes with a reset instead of an orderly shutdown.
void resetClose(int fd) {
    // Lingering with a time of zero makes close drop unsent data and reset the connection.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

std::string statusLine(std::string_view contentType) {
    // Ends after a header line, without the blank line, so that each fault can add its own headers
    // before closing the head.
    return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(contentType) + "\r\nConnection: close\r\n";
}

}  // namespace

const std::vector<Fault>& allFaults() {
    // Not the complete enumeration: faults such as silent, gzipBody or slowRedirect are absent, so
    // a loop over this list does not reach them.
    static const std::vector<Fault> kAll = {
        Fault::acceptClose,
        Fault::closeMidHeaders,
        Fault::shortBody,
        Fault::badChunkSize,
        Fault::overflowingChunkSize,
        Fault::duplicateContentLength,
        Fault::negativeContentLength,
        Fault::nulInHeader,
        Fault::bareCrInHeader,
        Fault::hugeHeader,
        Fault::trickleBody,
        Fault::resetDuringUpload,
    };
    return kAll;
}

std::string faultName(Fault fault) {
    // There is no default, which lets the compiler warn when a new fault has no name yet.
    switch (fault) {
        case Fault::acceptClose: return "acceptClose";
        case Fault::closeMidHeaders: return "closeMidHeaders";
        case Fault::shortBody: return "shortBody";
        case Fault::badChunkSize: return "badChunkSize";
        case Fault::overflowingChunkSize: return "overflowingChunkSize";
        case Fault::duplicateContentLength: return "duplicateContentLength";
        case Fault::negativeContentLength: return "negativeContentLength";
        case Fault::nulInHeader: return "nulInHeader";
        case Fault::bareCrInHeader: return "bareCrInHeader";
        case Fault::hugeHeader: return "hugeHeader";
        case Fault::trickleBody: return "trickleBody";
        case Fault::resetDuringUpload: return "resetDuringUpload";
        case Fault::silent: return "silent";
        case Fault::delayedAnswer: return "delayedAnswer";
        case Fault::slowRedirect: return "slowRedirect";
        case Fault::resetMidBody: return "resetMidBody";
        case Fault::holdMidBody: return "holdMidBody";
        case Fault::gzipBody: return "gzipBody";
        case Fault::endlessGzip: return "endlessGzip";
        case Fault::resetAfterRequest: return "resetAfterRequest";
        case Fault::dropWriteOnKeptConnection: return "dropWriteOnKeptConnection";
    }
    return "unknown";
}

FaultServer::FaultServer(Fault fault, std::string body, std::string contentType, std::chrono::milliseconds delay)
    : m_fault(fault), m_body(std::move(body)), m_contentType(std::move(contentType)), m_delay(delay) {
    // Close-on-exec keeps the commands started by the tests from inheriting the socket and holding
    // the port open.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) throw std::runtime_error("fault server: socket failed");
    int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back, so that servers
    // running side by side do not collide.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(m_listener);
        // The destructor does not run for an object whose constructor throws, so the socket is
        // closed before this.
        throw std::runtime_error("fault server: cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    // Started last, because the thread uses the listener straight away.
    m_thread = std::thread([this] { serve(); });
}

FaultServer::~FaultServer() {
    // The order matters: the accepting thread is joined first because it is the one that adds to
    // m_kept, then the kept threads, and the listener is closed when nobody polls it any more.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    for (auto& kept : m_kept) kept.join();
    ::close(m_listener);
}

std::string FaultServer::url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::vector<std::string> FaultServer::requestHeads() const {
    // Returns a copy taken under the lock, so a test may read it while the server is still
    // recording.
    std::lock_guard lock(m_mutex);
    return m_heads;
}

std::vector<std::string> FaultServer::requestBodies() const {
    std::lock_guard lock(m_mutex);
    return m_bodies;
}

void FaultServer::serve() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        // The short timeout bounds how long a stop request goes unnoticed when no connection
        // arrives.
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++m_connections;
        if (m_fault == Fault::dropWriteOnKeptConnection) {
            // Runs in its own thread so that the client can open another connection while this one
            // is still held.
            m_kept.emplace_back([this, fd] { serveKept(fd); });
            continue;
        }
        answer(fd);
    }
}

void FaultServer::answer(int fd) {
    if (m_fault == Fault::acceptClose) {
        resetClose(fd);
        return;
    }
    // The request head, then (for every fault but the reset) the whole request body.
    std::string request;
    std::size_t headEnd;
    while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
        // A head that breaks off or grows past 1 MiB without ending is dropped unrecorded.
        if (!readSome(fd, request) || request.size() > (1u << 20)) {
            ::close(fd);
            return;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_heads.push_back(request.substr(0, headEnd));
    }
    // The size of the whole request: head, four bytes of blank line, body. For "POST /a HTTP/1.1"
    // with "Content-Length: 5" the head ends at 35, so 35 + 4 + 5 = 44. The two extra bytes passed
    // along keep the last header's line break.
    const std::size_t wanted = headEnd + 4 + contentLengthOf(std::string_view(request).substr(0, headEnd + 2));
    if (m_fault == Fault::resetDuringUpload) {
        // Lets a little of the body arrive, so that a large upload is cut in its middle.
        if (request.size() < wanted) readSome(fd, request);
        // This fault leaves a recorded head but no recorded body.
        resetClose(fd);
        return;
    }
    // Reading the body first matters, since closing with unread data can reset the connection and
    // spoil the intended fault. If the client stops early, what did arrive is recorded.
    while (request.size() < wanted)
        if (!readSome(fd, request)) break;
    {
        std::lock_guard lock(m_mutex);
        m_bodies.push_back(request.substr(headEnd + 4));
    }

    // Waits `delay` (or, for the silent server, until it stops), in small steps.
    const auto waitUntil = Clock::now() + m_delay;
    // The stop flag is tested between the sleeps, so neither a long delay nor the silent server
    // holds up the destructor.
    while (!m_stop && (m_fault == Fault::silent || Clock::now() < waitUntil))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string length = "Content-Length: " + std::to_string(m_body.size()) + "\r\n";
    const std::string head = statusLine(m_contentType);
    switch (m_fault) {
        // Half of the head never reaches the blank line that would end it.
        case Fault::closeMidHeaders: sendAll(fd, head.substr(0, head.size() / 2)); break;
        case Fault::shortBody:
            // Promises 100 bytes more than are sent, so the close comes in the middle of the
            // announced body.
            sendAll(fd, head + "Content-Length: " + std::to_string(m_body.size() + 100) + "\r\n\r\n" + m_body);
            break;
        case Fault::badChunkSize:
            // "zz" stands where a hexadecimal chunk size belongs.
            sendAll(fd, head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + m_body + "\r\n0\r\n\r\n");
            break;
        case Fault::overflowingChunkSize:
            // Has more hexadecimal digits than the 16 that fit into a 64-bit size.
            sendAll(fd, head + "Transfer-Encoding: chunked\r\n\r\n1FFFFFFFFFFFFFFFFF\r\n" + m_body + "\r\n0\r\n\r\n");
            break;
        case Fault::duplicateContentLength:
            // Two lengths that differ by 7, of which the first is the true one.
            sendAll(fd, head + length + "Content-Length: " + std::to_string(m_body.size() + 7) + "\r\n\r\n" + m_body);
            break;
        case Fault::negativeContentLength: sendAll(fd, head + "Content-Length: -1\r\n\r\n" + m_body); break;
        case Fault::nulInHeader:
            // The explicit length of 13 is needed because a plain literal would end at the
            // embedded null.
            sendAll(fd, head + std::string("X-Note: a\0b\r\n", 13) + length + "\r\n" + m_body);
            break;
        case Fault::bareCrInHeader: sendAll(fd, head + "X-Note: a\rb\r\n" + length + "\r\n" + m_body); break;
        case Fault::hugeHeader:
            sendAll(fd, head + "X-Big: " + std::string(100 * 1024, 'a') + "\r\n" + length + "\r\n" + m_body);
            break;
        case Fault::trickleBody:
            if (!sendAll(fd, head + length + "\r\n")) break;
            for (char c : m_body) {
                // Twenty naps of 50 ms put about a second before each byte, so a 30-byte body
                // takes half a minute. The connection stays active, which an idle timeout alone
                // would not catch.
                for (int i = 0; i < 20 && !m_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (m_stop || !sendAll(fd, std::string_view(&c, 1))) break;
            }
            break;
        case Fault::delayedAnswer: sendAll(fd, head + length + "\r\n" + m_body); break;
        case Fault::slowRedirect: {
            auto lineEnd = request.find("\r\n");
            auto first = request.find(' ');
            auto last = request.rfind(' ', lineEnd);
            // Cuts the target out between the first and last blank of the request line: in "GET /a
            // HTTP/1.1" they are at 3 and 6, which leaves "/a". The redirect therefore points back
            // to itself and each hop costs the delay again.
            std::string target = request.substr(first + 1, last - first - 1);
            // The connection closes after each hop; saying so keeps the client from sending the next
            // hop on a socket the server is closing.
            sendAll(fd,
                    "HTTP/1.1 302 Found\r\nLocation: " + target + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        }
        case Fault::resetMidBody:
            sendAll(fd, head + length + "\r\n" + m_body.substr(0, m_body.size() / 2));
            resetClose(fd);
            // Returns instead of breaking because the descriptor is already closed; the shared
            // close below would hit it twice.
            return;
        case Fault::resetAfterRequest: resetClose(fd); return;
        case Fault::holdMidBody: {
            if (!sendAll(fd, head + length + "\r\n" + m_body.substr(0, m_body.size() / 2))) break;
            std::string rest;
            // Holds the unfinished reply open until the client hangs up or the server stops. Bytes
            // that still arrive are read and ignored.
            while (!m_stop) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0 && !readSome(fd, rest)) break;
            }
            break;
        }
        case Fault::gzipBody: sendAll(fd, head + "Content-Encoding: gzip\r\n" + length + "\r\n" + m_body); break;
        case Fault::endlessGzip: {
            // The length is given because the header contains null bytes, which would otherwise
            // cut the string short.
            const std::string gzipHeader("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
            if (!sendAll(fd, head + "Content-Encoding: gzip\r\nContent-Length: 1000000000000\r\n\r\n" + gzipHeader))
                break;
            // Sends the same body again and again behind one gzip header, and ends when the client
            // closes or the server stops.
            while (!m_stop && sendAll(fd, m_body)) {
            }
            break;
        }
        // The first three are handled before this switch and are listed for completeness. The
        // silent server arrives here once it is stopped and closes without a reply.
        case Fault::acceptClose:
        case Fault::resetDuringUpload:
        case Fault::dropWriteOnKeptConnection:
        case Fault::silent: break;
    }
    ::close(fd);
}

// Answers requests on one connection until a request after the first is something other than a
// GET. That one is recorded and then dropped without a reply, as if the server had closed an idle
// connection just as it was reused.
void FaultServer::serveKept(int fd) {
    // Lives across requests, because one read may already bring the start of the next.
    std::string buffer;
    for (int served = 0; !m_stop; ++served) {
        std::size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            // Leaves headEnd at npos, which the check after the loop takes as the sign to close.
            if (m_stop) break;
            if (::poll(&p, 1, 50) <= 0) continue;
            if (!readSome(fd, buffer)) {
                ::close(fd);
                return;
            }
        }
        if (headEnd == std::string::npos) break;
        const std::size_t wanted = headEnd + 4 + contentLengthOf(std::string_view(buffer).substr(0, headEnd + 2));
        while (buffer.size() < wanted)
            if (!readSome(fd, buffer)) break;
        const std::string head = buffer.substr(0, headEnd);
        {
            std::lock_guard lock(m_mutex);
            m_heads.push_back(head);
            m_bodies.push_back(buffer.substr(headEnd + 4, wanted - headEnd - 4));
        }
        // The bound covers a body that broke off, where fewer bytes are present than announced.
        buffer.erase(0, std::min(wanted, buffer.size()));
        // With GET then POST, the POST meets served == 1 and is dropped; a POST that comes first
        // is answered.
        if (served > 0 && !head.starts_with("GET ")) break;
        // Gives a length and no "Connection: close", so the client can tell where the reply ends
        // and keep the connection.
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(m_body.size()) + "\r\n\r\n" + m_body;
        if (!sendAll(fd, answer)) break;
    }
    ::close(fd);
}

const std::string& uploadContent() {
    static const std::string kContent = [] {
        std::string content(4u << 20, '\0');
        // A repeating pattern that begins 7, 138, 13. As 131 is odd, it runs through all 256 byte
        // values, nulls and line breaks included. At 4 MiB the upload is unlikely to fit into the
        // socket buffers at once.
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131 + 7) & 0xff);
        return content;
    }();
    return kContent;
}

std::set<std::string> expectedFiles(const FaultCommand& command) {
    // The configuration file is written for each run, and big.bin just for commands that upload
    // with -f. Anything beyond these counts as a leftover.
    std::set<std::string> files = {".zem.yaml"};
    if (std::find(command.args.begin(), command.args.end(), "-f") != command.args.end()) files.insert("big.bin");
    return files;
}

CellOutcome runFaultCell(const FaultServer& server, const FaultCommand& command,
                         const std::map<std::string, std::string>& env, std::chrono::milliseconds deadline) {
    Sandbox box;
    box.writeFile(".zem.yaml", "host: " + server.url() + "\ntoken: " + kFaultToken + "\n");
    if (expectedFiles(command).contains("big.bin")) box.writeFile("big.bin", uploadContent());
    CellOutcome outcome;
    // A timeout is allowed here and reported in the outcome, so that the caller decides what it
    // means.
    outcome.run = box.run(command.args, {.env = env, .deadline = deadline, .mayTimeOut = true});
    for (const auto& entry : std::filesystem::directory_iterator(box.cwd()))
        outcome.filesLeft.insert(entry.path().filename().string());
    return outcome;
}

void expectFatalCell(const CellOutcome& outcome, const FaultCommand& command, const std::string& url) {
    const auto& run = outcome.run;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string prefix = fill(command.prefix, url);
    EXPECT_TRUE(run.err.starts_with(prefix)) << run.err;
    // One character more than the prefix would be the line break alone; a reason needs at least
    // one beyond that.
    EXPECT_GT(run.err.size(), prefix.size() + 1) << "no reason given: " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
    // The token must not show up in an error message.
    EXPECT_EQ(run.err.find(kFaultToken), std::string::npos) << run.err;
    // A partly written download would appear as an extra name, and a lost input file as a missing
    // one.
    EXPECT_EQ(outcome.filesLeft, expectedFiles(command));
}

// Records properties in the test report and checks nothing, so a bad outcome does not fail the
// test here. The suffix keeps the entries of several runs apart.
void recordCell(const CellOutcome& outcome, const FaultCommand& command, const std::string& suffix) {
    const auto& run = outcome.run;
    const bool leak = run.out.find(kFaultToken) != std::string::npos || run.err.find(kFaultToken) != std::string::npos;
    ::testing::Test::RecordProperty("crash" + suffix, run.status >= 128 || run.timedOut ? 1 : 0);
    ::testing::Test::RecordProperty("tokenLeak" + suffix, leak ? 1 : 0);
    auto quoteEnd = run.err.rfind("\": ");
    std::string reason = quoteEnd == std::string::npos ? run.err : run.err.substr(quoteEnd + 3);
    if (!reason.empty() && reason.back() == '\n') reason.pop_back();
    ::testing::Test::RecordProperty("reason" + suffix, reason);
    ::testing::Test::RecordProperty("partialFiles" + suffix, outcome.filesLeft == expectedFiles(command) ? 0 : 1);
}

}  // namespace zem::e2e
