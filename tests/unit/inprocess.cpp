/*
 * Runs one table case through Execute inside the test process and compares what it printed,
 * returned and sent with what the case expects. A single StubTransport stays installed for all
 * cases and is reset for each; it matches calls against the case's stubs and keeps a record of
 * them. Around the run, scoped objects swap the working folder, HOME, standard input and the
 * output descriptors, and put them back before the checks.
 */
#include "inprocess.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "api/call.hpp"
#include "api/failure.hpp"
#include "capture.hpp"
#include "cmd/root.hpp"
#include "config/store.hpp"
#include "http/request.hpp"
#include "util/strings.hpp"

namespace zem::testing {
namespace {

constexpr std::string_view kHost = "http://zem.test";

// Answers every call from the case's stubs, in their order, each once; records what would
// have gone over the wire (the raw path and query of the request URL, the body).
class StubTransport final : public api::Transport {
public:
    struct Sent {
        std::string method, path, query, body;
    };

    // Clears what the previous case left, since the same object serves them all; the `false` marks
    // a stub as not yet used.
    void reset(const std::vector<e2e::Stub>& stubs) {
        m_stubs.clear();
        for (const auto& stub : stubs) m_stubs.push_back({stub, false});
        m_sent.clear();
        m_unmatched.clear();
    }

    // Records the call, then answers with the first unused stub whose method, path and query fit.
    // The order of the stubs thus matters when several fit the same request.
    Result<http::Response> send(const api::Call& call) override {
        http::Url url = *http::parseURL(kHost);
        url.path = call.path;
        url.rawQuery = http::encodeQuery(call.query);
        const std::string full = url.str();
        std::string target = full.substr(full.find('/', std::string(kHost).size() - 1));
        // Without a '?' find() gives npos, and substr() then keeps the whole target as the path.
        Sent sent{call.method, target.substr(0, target.find('?')), url.rawQuery, call.body.value_or("")};
        m_sent.push_back(sent);
        for (auto& [stub, used] : m_stubs) {
            if (used || stub.method != sent.method || stub.path != sent.path) continue;
            // A stub that names no query accepts any.
            if (stub.query && *stub.query != sent.query) continue;
            // A repeating stub is never marked as used, so it can answer again.
            used = !stub.repeat;
            return reply(call, stub, full);
        }
        // Kept as well as returned as an error: a command may handle the error itself, and
        // verify() must still report the request.
        m_unmatched.push_back(sent.method + " " + sent.path + "?" + sent.query);
        return fail("no stub answers " + m_unmatched.back());
    }

    const std::vector<Sent>& sent() const { return m_sent; }

    // Call after the run. A repeating stub may stay unused; any other must have answered once.
    void verify() const {
        for (const auto& line : m_unmatched) ADD_FAILURE() << "unmatched request " << line;
        for (const auto& [stub, used] : m_stubs)
            if (!used && !stub.repeat) ADD_FAILURE() << "stub never used: " << stub.method << " " << stub.path;
    }

private:
    // The stub's reply, its status judged as the session judges a JSON request's.
    static Result<http::Response> reply(const api::Call& call, const e2e::Stub& stub, const std::string& url) {
        http::Response resp;
        resp.status = stub.status;
        resp.url = url;
        resp.body = stub.body;
        for (const auto& [name, value] : stub.headers) {
            if (toLower(name) == "content-type") resp.contentType = value;
            if (toLower(name) == "retry-after") resp.retryAfter = value;
        }
        auto judged = http::checkRespCode(resp, call.extras.success);
        if (judged) return resp;
        Error error = http::statusError(resp, std::move(judged.error()), url);
        // The failure is copied, given the call's method and path, and put back in place of the
        // first one. This needs statusError to have set `error.request`.
        auto failure = std::make_shared<RequestFailure>(*error.request);
        failure->method = call.method;
        failure->path = call.path;
        error.request = std::move(failure);
        return std::unexpected(std::move(error));
    }

    // Each stub with a flag that tells whether it has been used up.
    std::vector<std::pair<e2e::Stub, bool>> m_stubs;
    std::vector<Sent> m_sent;
    std::vector<std::string> m_unmatched;
};

// The fake stays the innermost transport for the whole test process: the run flags' wrappers of
// one run are removed at the start of the next, which must find the same transport below them.
StubTransport& stubTransport() {
    static StubTransport* fake = [] {
        auto owned = std::make_unique<StubTransport>();
        // Taken before ownership moves to the scope, which keeps the object alive while callers
        // use this pointer.
        StubTransport* raw = owned.get();
        new api::TransportScope(std::move(owned));  // never ends
        return raw;
    }();
    return *fake;
}

// Puts `path` (or /dev/null) on descriptor 0 until it goes away.
class StdinFrom {
public:
    explicit StdinFrom(const std::string& path) : m_saved(dup(STDIN_FILENO)) {
        const int fd = open(path.c_str(), O_RDONLY);
        dup2(fd, STDIN_FILENO);
        // Descriptor 0 now refers to the same open file, so the extra descriptor can go.
        close(fd);
    }
    ~StdinFrom() {
        dup2(m_saved, STDIN_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

// Makes the sandbox the working folder and HOME until it goes away.
class InSandbox {
public:
    explicit InSandbox(const e2e::Sandbox& box) : m_cwd(std::filesystem::current_path()) {
        // Copied because setenv() below may invalidate the pointer; an unset HOME leaves m_home
        // empty, which the destructor turns back into unset.
        if (const char* home = std::getenv("HOME")) m_home = home;
        std::filesystem::current_path(box.cwd());
        setenv("HOME", box.home().c_str(), 1);
    }
    ~InSandbox() {
        std::filesystem::current_path(m_cwd);
        if (m_home) setenv("HOME", m_home->c_str(), 1);
        else unsetenv("HOME");
    }

private:
    std::filesystem::path m_cwd;
    std::optional<std::string> m_home;
};

}  // namespace

// Prepares the sandbox and the shared state, runs the command with everything redirected, then
// checks the results after the redirection has ended.
void runInProcess(const e2e::Case& c) {
    SCOPED_TRACE(c.name);
    StubTransport& fake = stubTransport();
    fake.reset(c.stubs);
    e2e::Sandbox box;
    if (c.configured) box.writeFile(".zem.yaml", "host: " + std::string(kHost) + "\ntoken: secret\n");
    for (const auto& [path, content] : c.files) box.writeFile(path, content);
    if (c.stdinFile) box.writeFile("stdin.data", *c.stdinFile);
    // The configuration store and the remembered secrets outlive a case in this process, so they
    // are cleared before the command reads the new sandbox.
    config::store().reset();
    api::forgetSecrets();

    std::vector<std::string> words = {"zem"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers refer into `words`, which must not change from here until Execute returns.
    for (auto& word : words) argv.push_back(word.data());
    int status = -1;
    Captured printed;
    {
        // The inner block restores stdin, then the folder and HOME, before the checks and while
        // `box` still exists.
        InSandbox inside(box);
        StdinFrom input(c.stdinFile ? (box.cwd() / "stdin.data").string() : "/dev/null");
        printed = capture([&] { status = Execute(static_cast<int>(argv.size()), argv.data()); });
    }

    EXPECT_EQ(status, c.status);
    EXPECT_EQ(printed.out, c.out);
    const std::string wantErr = e2e::fill(c.err, std::string(kHost));
    // Text without a "<*>" is compared for equality, which shows both strings on failure; with
    // one, it is matched as a pattern.
    if (wantErr.find("<*>") == std::string::npos) EXPECT_EQ(printed.err, wantErr);
    else EXPECT_TRUE(e2e::matches(wantErr, printed.err)) << "stderr:\n" << printed.err << "\nwant:\n" << wantErr;
    const auto& sent = fake.sent();
    std::string lines;
    for (const auto& s : sent) lines += s.method + " " + s.path + "?" + s.query + "\n";
    // Fatal, because the loop below indexes both lists by the same number. The message lists all
    // the calls made, those without a fitting stub included.
    ASSERT_EQ(sent.size(), c.requests.size()) << lines;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i].method + " " + sent[i].path);
        EXPECT_EQ(sent[i].method, c.requests[i].method);
        EXPECT_EQ(sent[i].path, c.requests[i].path);
        EXPECT_EQ(sent[i].query, c.requests[i].query);
        EXPECT_EQ(sent[i].body, c.requests[i].body);
        // Headers and multipart forms are written below the transport, by the session.
        EXPECT_TRUE(c.requests[i].headers.empty()) << "headers are not seen in-process";
    }
    EXPECT_FALSE(c.connections) << "connections are not seen in-process";
    fake.verify();
}

}  // namespace zem::testing
