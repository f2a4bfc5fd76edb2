// The proxy choice through the built binary: which variables it reads (and which not), that
// loopback hosts and NO_PROXY entries go direct, that HTTPS goes through a CONNECT tunnel
// which carries nothing readable of the token, and one run through a real proxy (tinyproxy).
// Made-up host names under .localhost reach the local servers: libcurl resolves every such
// name to loopback itself, while the proxy choice treats them as any other name.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "cases.hpp"
#include "harness.hpp"
#include "ports.hpp"
#include "tls_kit.hpp"
#include "tunnel_proxy.hpp"

namespace zem::e2e {
namespace {

namespace fs = std::filesystem;

// The value is distinctive enough that finding it in output, a log or tunnel bytes can only mean
// the token itself got there.
constexpr const char* kToken = "proxy-tok-3Kd9-secret";
const std::string kBearer = std::string("Bearer ") + kToken;

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty, because an empty string is found at
// every position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

std::string portOf(const std::string& url) { return url.substr(url.rfind(':') + 1); }

bool leaks(const RunResult& r) {
    return r.out.find(kToken) != std::string::npos || r.err.find(kToken) != std::string::npos;
}

// direct and tunnel both end at the origin and differ in whether the CONNECT proxy saw a request.
// With proxyA and proxyB the stub answers itself and forwards nothing, so the origin stays empty.
enum class Route { direct, proxyA, proxyB, tunnel };

// One request of `zem unit ls` and the way it must travel.
struct Row {
    // Shown through SCOPED_TRACE when a check fails, since all rows share the same checks in
    // runRow.
    std::string name;
    std::string scheme;                      // of the configured host
    std::string host;                        // host name of the configured host; the port is the origin's
    std::map<std::string, std::string> env;  // "{A}", "{B}": HTTP proxy stubs; "{T}": the CONNECT proxy;
                                             // "{port}": the origin's port; "{A-port}": A's port
    Route route;
};

// The servers of one cell: an HTTP and an HTTPS origin, two HTTP proxy stubs (they receive
// absolute-form targets) and a CONNECT proxy.
struct World {
    StubServer httpOrigin;
    // A StubServer given a certificate speaks TLS. This one is signed by the test authority whose
    // file runRow passes in SSL_CERT_FILE, so the client accepts it.
    StubServer httpsOrigin{testCertificates().server};
    StubServer proxyA;
    StubServer proxyB;
    TunnelProxy tunnel;

    StubServer& origin(const std::string& scheme) { return scheme == "https" ? httpsOrigin : httpOrigin; }

    std::string expand(std::string text, const std::string& originPort) const {
        text = replaceAll(std::move(text), "{A-port}", portOf(proxyA.url()));
        text = replaceAll(std::move(text), "{A}", proxyA.url());
        text = replaceAll(std::move(text), "{B}", proxyB.url());
        text = replaceAll(std::move(text), "{T}", tunnel.url());
        return replaceAll(std::move(text), "{port}", originPort);
    }
};

// Runs one row and checks where the request went; returns the token leaks it saw (output,
// and for a tunnel what the proxy received).
int runRow(const Row& row) {
    // New servers for every row, so the checks on request counts start from zero and a stray
    // request cannot be blamed on an earlier row.
    World world;
    StubServer& origin = world.origin(row.scheme);
    const std::string port = portOf(origin.url());
    // The name comes from the row but the port is the real one of the origin, so a request that
    // wrongly goes direct does arrive there and is seen by the checks below.
    const std::string host = row.scheme + "://" + row.host + ":" + port;
    StubServer* proxy = row.route == Route::proxyA   ? &world.proxyA
                        : row.route == Route::proxyB ? &world.proxyB
                                                     : nullptr;
    // A client sends an HTTP proxy the whole URL as its target, so the proxy's reply is registered
    // under host and path, while the origin's is registered under the path alone.
    if (proxy != nullptr)
        proxy->reply("GET", host + "/api/unit", 200, "[]");
    else
        origin.reply("GET", "/api/unit", 200, "[]");

    Sandbox box;
    box.writeFile(".zem.yaml", "host: " + host + "\ntoken: " + kToken + "\n");
    // The row's variables are added after this one, with the placeholders replaced by the ports of
    // this world's servers.
    std::map<std::string, std::string> env = {{"SSL_CERT_FILE", testCertificates().caFile.string()}};
    for (const auto& [name, value] : row.env) env[name] = world.expand(value, port);
    auto r = box.run({"unit", "ls"}, {.env = env});

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
    EXPECT_EQ(r.err, "");
    StubServer& receiver = proxy != nullptr ? *proxy : origin;
    EXPECT_EQ(receiver.requestLines(),
              std::vector<std::string>{"GET " + (proxy != nullptr ? host : std::string()) + "/api/unit"});
    for (const auto& request : receiver.requests()) EXPECT_EQ(request.header("Authorization"), kBearer);
    // All four stubs except the receiver must have stayed idle. This catches a request that was
    // sent twice or first tried another route.
    for (StubServer* other : {&world.httpOrigin, &world.httpsOrigin, &world.proxyA, &world.proxyB})
        if (other != &receiver) {
            // The streamed text is evaluated only when the check fails, and then there is at least
            // one request line, so front() is not called on an empty list.
            EXPECT_EQ(other->requests().size(), 0u) << other->requestLines().front();
        }

    // An HTTP proxy necessarily sees the Authorization header of a plain request, so proxyA and
    // proxyB are not searched for the token. Counted are the program's output and, for a tunnel,
    // the bytes the proxy received, which makes the result 0, 1 or 2.
    int seen = leaks(r) ? 1 : 0;
    const auto heads = world.tunnel.heads();
    if (row.route == Route::tunnel) {
        EXPECT_EQ(heads.size(), 1u);
        // EXPECT_EQ does not stop the function, so the list has to be checked again before
        // heads[0] is used.
        if (!heads.empty()) {
            // The proxy gets the host as configured, not a resolved address, followed by the
            // origin's port.
            EXPECT_TRUE(heads[0].starts_with("CONNECT " + row.host + ":" + port + " HTTP/1.1\r\n")) << heads[0];
            // The request went through the tunnel, encrypted.
            EXPECT_GT(world.tunnel.received().size(), heads[0].size() + 100);
        }
        seen += world.tunnel.received().find(kToken) != std::string::npos ? 1 : 0;
    } else {
        EXPECT_TRUE(heads.empty()) << heads.front();
    }
    return seen;
}

TEST(ProxyMatrix, EachRequestTakesTheChosenRoute) {
    using R = Route;
    // clang-format off
    const std::vector<Row> rows = {
        {"HTTP_PROXY for http",                       "http",  "api.localhost", {{"HTTP_PROXY", "{A}"}}, R::proxyA},
        {"http_proxy for http",                       "http",  "api.localhost", {{"http_proxy", "{A}"}}, R::proxyA},
        {"HTTP_PROXY before http_proxy",              "http",  "api.localhost", {{"HTTP_PROXY", "{A}"}, {"http_proxy", "{B}"}}, R::proxyA},
        {"empty HTTP_PROXY yields to http_proxy",     "http",  "api.localhost", {{"HTTP_PROXY", ""}, {"http_proxy", "{B}"}}, R::proxyB},
        {"proxy without a scheme is an HTTP proxy",   "http",  "api.localhost", {{"HTTP_PROXY", "127.0.0.1:{A-port}"}}, R::proxyA},
        {"HTTPS_PROXY is not for http",               "http",  "api.localhost", {{"HTTPS_PROXY", "{T}"}, {"https_proxy", "{T}"}}, R::direct},
        {"HTTPS_PROXY for https",                     "https", "api.localhost", {{"HTTPS_PROXY", "{T}"}, {"HTTP_PROXY", "{A}"}}, R::tunnel},
        {"https_proxy for https",                     "https", "api.localhost", {{"https_proxy", "{T}"}}, R::tunnel},
        {"HTTPS_PROXY before https_proxy",            "https", "api.localhost", {{"HTTPS_PROXY", "{T}"}, {"https_proxy", "{A}"}}, R::tunnel},
        {"HTTP_PROXY is not for https",               "https", "api.localhost", {{"HTTP_PROXY", "{A}"}, {"http_proxy", "{A}"}}, R::direct},
        {"ALL_PROXY is not read",                     "http",  "api.localhost", {{"ALL_PROXY", "{A}"}, {"all_proxy", "{A}"}}, R::direct},
        {"ALL_PROXY is not read for https",           "https", "api.localhost", {{"ALL_PROXY", "{T}"}, {"all_proxy", "{T}"}}, R::direct},
        {"127.0.0.1 is never proxied",                "http",  "127.0.0.1",     {{"HTTP_PROXY", "{A}"}}, R::direct},
        {"localhost is never proxied",                "http",  "localhost",     {{"HTTP_PROXY", "{A}"}}, R::direct},
        {"127.0.0.1 over https is never proxied",     "https", "127.0.0.1",     {{"HTTPS_PROXY", "{T}"}}, R::direct},
        {"NO_PROXY exact host",                       "http",  "api.localhost", {{"HTTP_PROXY", "{A}"}, {"NO_PROXY", "api.localhost"}}, R::direct},
        {"NO_PROXY exact host for https",             "https", "api.localhost", {{"HTTPS_PROXY", "{T}"}, {"NO_PROXY", "api.localhost"}}, R::direct},
        {"no_proxy in lower case",                    "http",  "api.localhost", {{"HTTP_PROXY", "{A}"}, {"no_proxy", "api.localhost"}}, R::direct},
        {"NO_PROXY before no_proxy",                  "http",  "api.localhost", {{"HTTP_PROXY", "{A}"}, {"NO_PROXY", "other.example"}, {"no_proxy", "api.localhost"}}, R::proxyA},
        {"NO_PROXY .suffix",                          "http",  "api.localhost", {{"HTTP_PROXY", "{A}"}, {"NO_PROXY", ".localhost"}}, R::direct},
        {"NO_PROXY parent domain",                    "https", "api.localhost", {{"HTTPS_PROXY", "{T}"}, {"NO_PROXY", "localhost"}}, R::direct},
        {"NO_PROXY *",                                "https", "api.localhost", {{"HTTPS_PROXY", "{T}"}, {"NO_PROXY", "*"}}, R::direct},
        {"NO_PROXY host:port, same port",             "http",  "api.localhost", {{"HTTP_PROXY", "{A}"}, {"NO_PROXY", "api.localhost:{port}"}}, R::direct},
        {"NO_PROXY host:port, other port",            "http",  "api.localhost", {{"HTTP_PROXY", "{A}"}, {"NO_PROXY", "api.localhost:1"}}, R::proxyA},
        {"NO_PROXY other host",                       "https", "api.localhost", {{"HTTPS_PROXY", "{T}"}, {"NO_PROXY", "other.example, .example"}}, R::tunnel},
        {"NO_PROXY CIDR holding the address",         "http",  "0.0.0.0",       {{"HTTP_PROXY", "{A}"}, {"NO_PROXY", "0.0.0.0/8"}}, R::direct},
        {"NO_PROXY CIDR not holding the address",     "http",  "0.0.0.0",       {{"HTTP_PROXY", "{A}"}, {"NO_PROXY", "10.0.0.0/8"}}, R::proxyA},
        {"NO_PROXY CIDR over https",                  "https", "0.0.0.0",       {{"HTTPS_PROXY", "{T}"}, {"NO_PROXY", "10.0.0.0/8,0.0.0.0/31"}}, R::direct},
        {"NO_PROXY CIDR does not hold names",         "https", "api.localhost", {{"HTTPS_PROXY", "{T}"}, {"NO_PROXY", "127.0.0.0/8"}}, R::tunnel},
    };
    // clang-format on
    int tokenLeaks = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tokenLeaks += runRow(row);
    }
    ::testing::Test::RecordProperty("cells", static_cast<int>(rows.size()));
    ::testing::Test::RecordProperty("tokenLeaks", tokenLeaks);
    // Each row has already been checked for its route; this is the sum over all rows, also
    // recorded as a property of the test.
    EXPECT_EQ(tokenLeaks, 0);
}

// A proxy that refuses, a proxy nobody listens on, and a tunnel to a server whose certificate
// is refused: one fatal line, and nothing reaches the origin.
TEST(ProxyMatrix, FailuresReachNoOrigin) {
    const auto& certs = testCertificates();
    int cells = 0;
    int tokenLeaks = 0;
    // Runs the command against the given host and expects exit status 1, no output and one error
    // line that names the full URL and the reason. The reason may contain <*> for text that is not
    // compared.
    auto check = [&](const std::string& host, const std::map<std::string, std::string>& env,
                     const std::string& reason) {
        Sandbox box;
        box.writeFile(".zem.yaml", "host: " + host + "\ntoken: " + kToken + "\n");
        std::map<std::string, std::string> all = env;
        all["SSL_CERT_FILE"] = certs.caFile.string();
        auto r = box.run({"unit", "ls"}, {.env = all});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        const std::string want = "Error running GET api/unit: Get \"" + host + "/api/unit\": " + reason + "\n";
        EXPECT_TRUE(matches(want, r.err)) << r.err;
        ++cells;
        tokenLeaks += leaks(r) ? 1 : 0;
    };
    {
        SCOPED_TRACE("CONNECT refused");
        StubServer origin(certs.server);
        // This proxy answers CONNECT with 403, so no tunnel opens. The origin is up and could be
        // reached directly; that it stays empty shows that the program does not fall back to a
        // direct connection.
        TunnelProxy refusing(403);
        const std::string host = "https://api.localhost:" + portOf(origin.url());
        check(host, {{"HTTPS_PROXY", refusing.url()}}, "CONNECT tunnel failed, response 403");
        EXPECT_TRUE(origin.requests().empty());
        ASSERT_EQ(refusing.heads().size(), 1u);
        tokenLeaks += refusing.received().find(kToken) != std::string::npos ? 1 : 0;
    }
    {
        SCOPED_TRACE("certificate refused inside the tunnel");
        // Here the tunnel opens and the TLS handshake fails inside it, because the certificate
        // does not come from the authority in SSL_CERT_FILE. The token must not be sent before the
        // certificate is accepted, so the origin sees no HTTP request.
        StubServer origin(certs.selfSigned);
        TunnelProxy tunnel;
        const std::string host = "https://api.localhost:" + portOf(origin.url());
        check(host, {{"HTTPS_PROXY", tunnel.url()}}, "SSL certificate problem: self-signed certificate");
        EXPECT_TRUE(origin.requests().empty());
        ASSERT_EQ(tunnel.heads().size(), 1u);
        EXPECT_GT(tunnel.received().size(), tunnel.heads()[0].size());  // the handshake went through
        tokenLeaks += tunnel.received().find(kToken) != std::string::npos ? 1 : 0;
    }
    {
        SCOPED_TRACE("HTTP proxy not listening");
        StubServer origin;
        const std::string host = "http://api.localhost:" + portOf(origin.url());
        // Nothing is expected to listen on port 1, so the connection is refused at once. The rest
        // of libcurl's message varies, for instance in the time it names, and is left open by <*>.
        check(host, {{"HTTP_PROXY", "http://127.0.0.1:1"}}, "Failed to connect to 127.0.0.1 port 1<*>");
        EXPECT_TRUE(origin.requests().empty());
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("tokenLeaks", tokenLeaks);
    EXPECT_EQ(tokenLeaks, 0);
}

// tinyproxy, started from its own configuration in a temporary folder on a free port.
class Tinyproxy {
public:
    Tinyproxy() {
        // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards
        // holds the name of the new folder.
        std::string pattern = (fs::temp_directory_path() / "zem-tinyproxy-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        // The port is free when it is chosen but can be taken before tinyproxy binds it, hence up
        // to three attempts, each with a new port. If all fail the constructor does not throw; the
        // caller has to ask running().
        for (int attempt = 0; attempt < 3 && m_pid < 0; ++attempt) start();
    }
    ~Tinyproxy() {
        // The check matters: kill with -1 would signal every process the user may signal. Waiting
        // after SIGTERM makes sure that tinyproxy has ended, and is reaped, before its folder is
        // deleted.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        // With an error code remove_all reports a file system error instead of throwing it out of
        // the destructor.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    // A copy would stop the same process and delete the same folder a second time.
    Tinyproxy(const Tinyproxy&) = delete;
    Tinyproxy& operator=(const Tinyproxy&) = delete;

    bool running() const { return m_pid > 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // What tinyproxy wrote: its log file and its own output.
    std::string log() const { return read(m_folder / "tinyproxy.log") + read(m_folder / "output.txt"); }

private:
    // A file that does not exist gives an empty string, so log() can also be used in the message
    // when tinyproxy did not start.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Tells whether something listens on the loopback port by connecting to it and closing the
    // connection again.
    static bool accepts(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    // Starts tinyproxy in the foreground on a free port; m_pid stays -1 when it did not listen.
    void start() {
        m_port = closedPort();
        const fs::path config = m_folder / "tinyproxy.conf";
        // The stream is a temporary that is closed at the end of this statement, so the
        // configuration is completely on disk before the child process starts.
        std::ofstream(config) << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\n"
                              << "Allow 127.0.0.1\nLogLevel Info\nLogFile \"" << (m_folder / "tinyproxy.log").string()
                              << "\"\n";
        const std::string output = (m_folder / "output.txt").string();
        // With -d tinyproxy does not detach, so pid stays the process of the proxy itself and
        // waitpid and kill act on the right one.
        pid_t pid = ::fork();
        if (pid == 0) {
            FILE* out = std::freopen(output.c_str(), "w", stdout);
            // Standard error joins standard output in output.txt, which log() reads. _exit leaves
            // the child without running the exit handlers inherited from the test program.
            if (out == nullptr || ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) _exit(127);
            ::execlp("tinyproxy", "tinyproxy", "-d", "-c", config.c_str(), static_cast<char*>(nullptr));
            // Reached only when execlp fails, for example because tinyproxy is not installed. The
            // parent then sees the child end and does not wait for the deadline.
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // The end of the child is checked before the port, because another process holding the
            // port would accept the probe as well. waitpid has reaped the child at this point, so
            // returning leaves nothing behind.
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return;  // ended: port taken, or not installed
            if (accepts(m_port)) {
                // Set only once the port accepts connections, so running() means that requests can
                // be sent.
                m_pid = pid;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    fs::path m_folder;
    int m_port = 0;
    // -1 means not running; the constructor's loop, running() and the destructor all rely on it.
    pid_t m_pid = -1;
};

TEST(ProxyMatrix, RealProxyForwardsHttpAndTunnelsHttps) {
    Tinyproxy proxy;
    ASSERT_TRUE(proxy.running()) << "tinyproxy did not start (scripts/deps.sh installs it):\n" << proxy.log();
    const auto& certs = testCertificates();
    int tokenLeaks = 0;
    {
        SCOPED_TRACE("http through the proxy");
        StubServer origin;
        origin.reply("GET", "/api/unit", 200, "[]");
        const std::string target = "0.0.0.0:" + portOf(origin.url());
        Sandbox box;
        box.writeFile(".zem.yaml", "host: http://" + target + "\ntoken: " + kToken + "\n");
        auto r = box.run({"unit", "ls"}, {.env = {{"HTTP_PROXY", proxy.url()}}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "[]\n");
        EXPECT_EQ(r.err, "");
        const auto requests = origin.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].line(), "GET /api/unit");
        EXPECT_EQ(requests[0].header("Authorization"), kBearer);
        // tinyproxy adds a Via header to what it forwards, so its presence at the origin proves
        // the route. The line above shows that the Authorization header passed through unchanged.
        EXPECT_NE(requests[0].header("Via").find("tinyproxy"), std::string::npos) << requests[0].header("Via");
        EXPECT_NE(proxy.log().find("GET http://" + target + "/api/unit HTTP/1.1"), std::string::npos) << proxy.log();
        tokenLeaks += leaks(r) ? 1 : 0;
    }
    {
        SCOPED_TRACE("https through a CONNECT tunnel");
        StubServer origin(certs.server);
        origin.reply("GET", "/api/unit", 200, "[]");
        const std::string target = "0.0.0.0:" + portOf(origin.url());
        Sandbox box;
        box.writeFile(".zem.yaml", "host: https://" + target + "\ntoken: " + kToken + "\n");
        // TLS ends at the origin and not at the proxy, so the client still needs the test
        // authority to accept the origin's certificate.
        auto r =
            box.run({"unit", "ls"}, {.env = {{"HTTPS_PROXY", proxy.url()}, {"SSL_CERT_FILE", certs.caFile.string()}}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "[]\n");
        EXPECT_EQ(r.err, "");
        const auto requests = origin.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].line(), "GET /api/unit");
        EXPECT_EQ(requests[0].header("Authorization"), kBearer);
        EXPECT_FALSE(requests[0].hasHeader("Via"));  // the proxy saw only encrypted bytes
        EXPECT_NE(proxy.log().find("CONNECT " + target + " HTTP/1.1"), std::string::npos) << proxy.log();
        tokenLeaks += leaks(r) ? 1 : 0;
    }
    // The log covers both runs. It holds the request lines, as checked above, and must not hold
    // the token, although the plain HTTP request carried it through the proxy.
    tokenLeaks += proxy.log().find(kToken) != std::string::npos ? 1 : 0;
    ::testing::Test::RecordProperty("cells", 2);
    ::testing::Test::RecordProperty("tokenLeaks", tokenLeaks);
    EXPECT_EQ(tokenLeaks, 0);
}

}  // namespace
}  // namespace zem::e2e
