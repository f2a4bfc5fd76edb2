/*
 * Plays both ends of a test around the zem binary: a stub HTTP server inside the test process
 * records requests and answers them from prepared stubs, and a sandbox runs zem as a child in a
 * temporary folder. A test adds stubs, points the sandbox's configuration at the server's address
 * and calls run, which spawns the child, feeds its input, drains its outputs and reaps it.
 * Handlers and test code share the stubs and the recorded requests under one mutex. Unmatched
 * requests and unused stubs become test failures when the server is verified, at the latest in its
 * destructor.
 */
#include "harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <httplib.h>
#include <random>
#include <sstream>
#include <chrono>
#include <set>

#include <gtest/gtest.h>

namespace zem::e2e {
namespace {

// Appends `text` as a JSON string.
void appendJSONString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // A plain char may be signed, so a UTF-8 byte such as 0xC3 would compare as below 0x20. As
        // unsigned it is 195 and passes through unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Adds one line {"args": [...], "out": "..."} to the file of the results the run printed, which a
// later test step checks against `zem schema` (tests/e2e/validate_outputs.py). The line is
// written with one call on a file opened for appending, so test processes running side by side
// do not mix their lines.
void recordResult([[maybe_unused]] const std::vector<std::string>& args, [[maybe_unused]] const std::string& out) {
#ifdef ZEM_E2E_OUTPUTS
    std::string line = "{\"args\":[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line += ',';
        appendJSONString(line, args[i]);
    }
    line += "],\"out\":";
    appendJSONString(line, out);
    line += "}\n";
    const int fd = open(ZEM_E2E_OUTPUTS, O_WRONLY | O_CREAT | O_APPEND, 0644);
    // A file that cannot be opened drops the record without failing the test, while a failed write
    // below is reported.
    if (fd < 0) return;
    if (write(fd, line.data(), line.size()) < 0) ADD_FAILURE() << "could not record a printed result";
    close(fd);
#endif
}

// Compares without regard to case, as HTTP header names require. The length check comes first
// because the loop indexes both texts by the length of `a`.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::filesystem::path makeTempDir() {
    // mkdtemp replaces the X characters in place, so it needs a writable string. The result points
    // into that string and is copied into the returned path before the string goes away.
    std::string tmpl = (std::filesystem::temp_directory_path() / "zem-e2e-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    return made;
}

}  // namespace

// The first matching header wins, and a missing one gives an empty string. Use hasHeader to tell a
// missing header from an empty one.
std::string RecordedRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (sameText(k, name)) return v;
    return {};
}

bool RecordedRequest::hasHeader(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (sameText(k, name)) return true;
    return false;
}

std::string RecordedRequest::line() const { return method + " " + path + (query.empty() ? "" : "?" + query); }

StubServer::StubServer() { start(std::make_unique<httplib::Server>()); }

StubServer::StubServer(const ServerCertificate& tls) : m_scheme("https") {
    auto server = std::make_unique<httplib::SSLServer>(tls.certFile.c_str(), tls.keyFile.c_str());
    // Loading a bad certificate or key does not throw by itself, so the state is checked before
    // the server starts.
    if (!server->is_valid()) throw std::runtime_error("stub server: cannot load " + tls.certFile.string());
    start(std::move(server));
}

void StubServer::start(std::unique_ptr<httplib::Server> server) {
    // Records the request with `body` (the bytes as sent) and answers it from the stubs.
    auto answer = [this](const httplib::Request& req, httplib::Response& res, std::string body) {
        RecordedRequest rec;
        rec.method = req.method;
        // The raw target is split instead of using the decoded path, so percent-encoding stays
        // visible: "/a%2Fb?x=1" gives path "/a%2Fb" and query "x=1". Without a '?', substr with
        // npos takes the whole target as the path.
        auto q = req.target.find('?');
        rec.path = req.target.substr(0, q);
        rec.query = q == std::string::npos ? "" : req.target.substr(q + 1);
        rec.body = std::move(body);
        rec.remotePort = req.remote_port;
        // cpp-httplib adds these four entries to the header map itself. They are left out so that
        // a test sees what the client sent.
        for (const auto& [k, v] : req.headers)
            if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
                rec.headers.emplace_back(k, v);
        // Held through matching and counting, so two requests arriving together cannot both use up
        // the same one-time stub.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(rec);
        // Stubs are tried in the order they were added, and a used one without `repeat` is passed
        // over. Two one-time stubs for the same path with statuses 500 and 200 therefore answer
        // the first request with 500 and the second with 200.
        for (auto& e : m_stubs) {
            if (e.stub.method != rec.method || e.stub.path != rec.path) continue;
            // A stub without a query matches any query; one with an empty query matches only
            // requests whose query is empty.
            if (e.stub.query && *e.stub.query != rec.query) continue;
            if (e.uses > 0 && !e.stub.repeat) continue;
            ++e.uses;
            res.status = e.stub.status;
            for (const auto& [k, v] : e.stub.headers) res.set_header(k, v);
            // set_content sets the Content-Type itself, so a type given among the stub's headers
            // has to be handed to it; otherwise JSON is assumed.
            std::string type = "application/json";
            for (const auto& [k, v] : e.stub.headers)
                if (sameText(k, "Content-Type")) type = v;
            res.set_content(e.stub.body, type);
            return;
        }
        m_unmatched.push_back(rec.line());
        res.status = 599;
        res.set_content("no stub for " + rec.line(), "text/plain");
    };
    auto handler = [answer](const httplib::Request& req, httplib::Response& res) { answer(req, res, req.body); };
    // Requests that may carry a body are read through the content reader, so that a multipart
    // form arrives as raw bytes instead of being parsed into req.files with req.body left
    // empty. cpp-httplib's reader picks its form parser by the request's Content-Type alone,
    // so that header is hidden from it while the plain receiver reads, and put back afterwards.
    auto reading = [answer](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        auto& headers = const_cast<httplib::Headers&>(req.headers);
        auto type = headers.find("Content-Type");
        std::string savedType;
        if (type != headers.end()) savedType = std::exchange(type->second, "application/octet-stream");
        std::string body;
        reader([&body](const char* data, std::size_t size) {
            body.append(data, size);
            return true;
        });
        // Must happen before answer, which copies the headers into the record.
        if (type != headers.end()) type->second = std::move(savedType);
        answer(req, res, std::move(body));
    };
    // Every path, also one whose decoded form holds a line break (which "." does not match).
    const std::string any = R"([\s\S]*)";
    server->Get(any, handler);
    server->Post(any, reading);
    server->Put(any, reading);
    server->Patch(any, reading);
    server->Delete(any, reading);
    server->Options(any, handler);
    // Ownership of the server moves away here, so all routes are registered before this point.
    m_loop = std::make_unique<test_support::LoopbackServer>(std::move(server));
    m_port = m_loop->port();
}

StubServer::~StubServer() {
    // The loop is stopped before the final check and before the members that the handlers use are
    // destroyed.
    m_loop->stop();
    if (!m_verified) verify();
}

// Counts distinct client ports, since requests on one kept-alive connection share a port: ports
// 40001, 40001, 40002 give 2. A connection that delivered no recorded request is not counted.
std::size_t StubServer::connections() const {
    std::lock_guard lock(m_mutex);
    std::set<int> ports;
    for (const auto& r : m_requests) ports.insert(r.remotePort);
    return ports.size();
}

std::string StubServer::url() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port); }

void StubServer::add(Stub stub) {
    std::lock_guard lock(m_mutex);
    m_stubs.push_back({std::move(stub), 0});
}

void StubServer::reply(std::string method, std::string path, int status, std::string body,
                       std::optional<std::string> query) {
    add(Stub{std::move(method), std::move(path), std::move(query), status, std::move(body)});
}

// Returns a copy made under the lock, so the caller can walk through it while further requests
// arrive.
std::vector<RecordedRequest> StubServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::string> StubServer::requestLines() const {
    std::vector<std::string> out;
    for (const auto& r : requests()) out.push_back(r.line());
    return out;
}

void StubServer::verify() const {
    std::lock_guard lock(m_mutex);
    // Keeps the destructor from reporting the same failures a second time.
    m_verified = true;
    for (const auto& line : m_unmatched) ADD_FAILURE() << "unmatched request: " << line;
    for (const auto& e : m_stubs)
        if (e.uses == 0)
            ADD_FAILURE() << "stub never used: " << e.stub.method << " " << e.stub.path
                          << (e.stub.query ? "?" + *e.stub.query : "");
}

// The two folders are derived from m_root, so m_root must be declared before them in the class.
// Home and working folder are siblings, which keeps files in one from showing up in the other.
Sandbox::Sandbox() : m_root(makeTempDir()), m_cwd(m_root / "work"), m_home(m_root / "home") {
    std::filesystem::create_directories(m_cwd);
    std::filesystem::create_directories(m_home);
}

Sandbox::~Sandbox() {
    std::error_code ec;
    // The error_code form does not throw on a file system error, which would end the process if it
    // escaped a destructor.
    std::filesystem::remove_all(m_root, ec);
}

void Sandbox::writeFile(const std::filesystem::path& path, const std::string& content) const {
    auto full = path.is_absolute() ? path : m_cwd / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
}

// A missing file reads as an empty string, the same as an empty file.
std::string Sandbox::readFile(const std::filesystem::path& path) const {
    auto full = path.is_absolute() ? path : m_cwd / path;
    std::ifstream in(full, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Sandbox::configure(const StubServer& server, const std::string& token) const {
    writeFile(".zem.yaml", "host: " + server.url() + "\ntoken: " + token + "\n");
}

pid_t spawnZem(const Spawn& spawn) {
    // The child gets just these variables and those of the spawn, not the test's own environment.
    // All strings and pointer arrays are built before fork, because the server's threads may hold
    // the allocator's lock at that moment and the child could then hang on its first allocation.
    std::vector<std::string> envStrings = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + spawn.home.string()};
    for (const auto& [k, v] : spawn.env) envStrings.push_back(k + "=" + v);
    // A launcher goes in front of the binary and is then what execve starts. execve does not
    // search PATH, so the launcher's first entry must be a path.
    std::vector<std::string> argStrings = spawn.launcher;
    argStrings.push_back(zemBinary());
    argStrings.insert(argStrings.end(), spawn.args.begin(), spawn.args.end());
    std::vector<char*> envp, argv;
    for (auto& e : envStrings) envp.push_back(e.data());
    for (auto& a : argStrings) argv.push_back(a.data());
    envp.push_back(nullptr);
    argv.push_back(nullptr);
    const std::string cwd = spawn.cwd.string();

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        // Ignored signals stay ignored across execve, so these are put back to their defaults.
        // SIGPIPE is not among them: zem inherits the ignore that Sandbox::run sets.
        for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(spawn.in >= 0 ? spawn.in : devNull, 0);
        dup2(spawn.out >= 0 ? spawn.out : devNull, 1);
        dup2(spawn.err >= 0 ? spawn.err : devNull, 2);
        // Drops every other inherited descriptor. A pipe's write end left open in the child would
        // keep the parent from seeing end of file.
        close_range(3, ~0U, 0);
        // Comes after the dup2 calls, so a test can start zem with a standard stream closed.
        for (int fd : spawn.closedFds) close(fd);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and stream flushing of the copied test process.
        _exit(127);
    }
    return pid;
}

RunResult Sandbox::run(const std::vector<std::string>& args, const RunOptions& options) const {
    static const bool kIgnoreSigpipe = [] {
        signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)kIgnoreSigpipe;
    std::string stdinPath = "/dev/null";
    if (options.stdinKind == StdinKind::file) {
        // Kept beside the working folder, not in it, so it does not appear among the files a
        // command leaves.
        stdinPath = (m_root / "stdin.data").string();
        std::ofstream(stdinPath, std::ios::binary) << options.stdinData;
    }
    int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    if (options.stdinKind == StdinKind::pipe && pipe(inPipe) != 0) throw std::runtime_error("pipe failed");
    int master = -1, slave = -1;
    if (options.stdinKind == StdinKind::terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    int errMaster = -1, errSlave = -1;
    if (options.stderrTerminal) {
        winsize size{24, 80, 0, 0};
        if (openpty(&errMaster, &errSlave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
        // Raw mode turns off output processing, so a line feed is not turned into CR LF and the
        // captured bytes are those zem wrote.
        termios raw{};
        tcgetattr(errSlave, &raw);
        cfmakeraw(&raw);
        tcsetattr(errSlave, TCSANOW, &raw);
    }
    // If no kind applies this stays -1, which spawnZem replaces with /dev/null.
    int stdinFd = slave >= 0 ? slave : inPipe[0];
    if (stdinFd < 0 && options.stdinKind == StdinKind::file) stdinFd = open(stdinPath.c_str(), O_RDONLY);
    int stdoutFd = outPipe[1];
    if (!options.stdoutPath.empty()) {
        stdoutFd = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (stdoutFd < 0) throw std::runtime_error("cannot open " + options.stdoutPath);
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawnZem({.args = args,
                                .cwd = m_cwd,
                                .home = m_home,
                                .env = options.env,
                                .launcher = options.launcher,
                                .in = stdinFd,
                                .out = stdoutFd,
                                .err = errSlave >= 0 ? errSlave : errPipe[1],
                                .closedFds = options.closedFds});
    // The parent gives up its copies of the child's ends; while one stayed open, the reads below
    // would not reach end of file. With a stdout path, the unused pipe ends at once and result.out
    // stays empty.
    if (stdinFd >= 0 && stdinFd != slave && stdinFd != inPipe[0]) close(stdinFd);
    if (stdoutFd != outPipe[1]) close(stdoutFd);
    close(outPipe[1]);
    close(errPipe[1]);
    if (slave >= 0) close(slave);
    if (errSlave >= 0) {
        // What the terminal shows is read in place of the pipe, which nobody writes.
        close(errSlave);
        close(errPipe[0]);
        errPipe[0] = errMaster;
    }
    std::thread watcher;
    if (options.whileRunning) watcher = std::thread(options.whileRunning, pid);
    // Standard input is fed while the output is drained, so neither side waits on a full
    // pipe; a zem that exits before reading it all ends the feeding (no SIGPIPE: ignored).
    int feed = -1;
    std::size_t fed = 0;
    if (inPipe[0] >= 0) {
        close(inPipe[0]);
        feed = inPipe[1];
        // POLLOUT promises only some room, so a blocking write of a large input could still stall
        // and stop the draining.
        fcntl(feed, F_SETFL, fcntl(feed, F_GETFL) | O_NONBLOCK);
        if (options.stdinData.empty()) {
            close(feed);
            feed = -1;
        }
    }

    // On a terminal each input line is typed only once a prompt ("...: ") stands on stdout.
    std::vector<std::string> typed;
    // Each piece keeps its line feed: "yes\nno" becomes "yes\n" and "no".
    if (master >= 0)
        for (std::size_t start = 0; start < options.stdinData.size();) {
            auto end = options.stdinData.find('\n', start);
            end = end == std::string::npos ? options.stdinData.size() : end + 1;
            typed.push_back(options.stdinData.substr(start, end - start));
            start = end;
        }
    std::size_t nextLine = 0, promptsSeen = 0;

    RunResult result;
    // poll skips negative descriptors, so an unused or finished slot is simply set to -1.
    pollfd fds[4] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {master, POLLIN, 0}, {feed, POLLOUT, 0}};
    std::string* sinks[3] = {&result.out, &result.err, &result.terminal};
    // Counts the streams still being read. The feed is left out, since unsent input must not keep
    // the loop alive.
    int open = master >= 0 ? 3 : 2;
    const auto deadline = start + options.deadline;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        if (poll(fds, 4, static_cast<int>(std::min<long long>(left.count(), 100))) < 0 && errno != EINTR) break;
        if (fds[3].fd >= 0 && (fds[3].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(fds[3].fd, options.stdinData.data() + fed, options.stdinData.size() - fed);
            if (n > 0) fed += static_cast<std::size_t>(n);
            // EAGAIN means the pipe is full, and the rest is tried again next round. Any other
            // error counts the input as fully sent, which closes the feed.
            if (n < 0 && errno != EAGAIN) fed = options.stdinData.size();
            if (fed >= options.stdinData.size()) {
                close(fds[3].fd);
                fds[3].fd = -1;
            }
        }
        for (int i = 0; i < 3; ++i) {
            // A hang-up can arrive with data still buffered, so it is read too, until read returns
            // 0 or fails. A terminal's master end reports the closed other side as an error on
            // Linux.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            }
        }
        std::size_t prompts = 0;
        for (auto pos = result.out.find(": "); pos != std::string::npos; pos = result.out.find(": ", pos + 2)) ++prompts;
        // The count stops one prompt from being answered twice, and the ending check waits until
        // the prompt is the last thing printed. "Host: " gives 1 and sends the first line; "Host:
        // Token: " gives 2 and sends the second.
        if (master >= 0 && nextLine < typed.size() && prompts > promptsSeen && result.out.ends_with(": ")) {
            promptsSeen = prompts;
            if (write(master, typed[nextLine].data(), typed[nextLine].size()) < 0) break;
            ++nextLine;
        }
    }
    // Streams still open mean the loop was left early, so the child is killed or waitpid could
    // block. mayTimeOut excuses only a passed deadline, not a poll or typing error.
    if (open > 0) {
        kill(pid, SIGKILL);
        if (!(result.timedOut && options.mayTimeOut))
            ADD_FAILURE() << "zem did not finish within " << options.deadline.count() << " ms";
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // Joined on the normal path because destroying a joinable thread ends the process;
    // whileRunning must therefore return by itself.
    if (watcher.joinable()) watcher.join();
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // A death by signal is reported as shells do it: SIGKILL, number 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (result.status == 0 && !result.out.empty() && options.stdoutPath.empty()) recordResult(args, result.out);
    return result;
}

std::string zemBinary() { return ZEM_BINARY; }

}  // namespace zem::e2e
