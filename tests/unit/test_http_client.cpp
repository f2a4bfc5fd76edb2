/*
 * Runs the HTTP client against small local servers and compares two views of an exchange: the
 * request the server recorded and the result or error the caller got. Most tests go through
 * doRequestB, which adds the token and fixed headers and turns failed statuses into messages; some
 * hand a ready request to the client's send. The redirect tests make the stub an HTTP proxy, so
 * made-up host names reach it without being resolved. A client is built after the servers and
 * proxy settings it depends on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "../gzip_kit.hpp"
#include "http/client.hpp"
#include "http/request.hpp"
#include "test_http_stub.hpp"

namespace zem::http {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::StubServer;

const std::string kDomain = ZEM_SERVICE_DOMAIN;
// The redirect tests send the client from this host to kInstance. Both lie under the same domain,
// and that pair is the one for which the token is kept and the configuration rewritten.
const std::string kAssistant = "assistant.acme." + kDomain + ".io";
const std::string kInstance = "acme." + kDomain + ".io";

// Isolates each test from the real environment and configuration.
class ClientTest : public ::testing::Test {
protected:
    testing::NoProxyEnv m_env;
};

// Takes the path without its leading slash; the request that arrives has one, so "api/unit"
// becomes "/api/unit". An empty query stands for none.
Url urlOf(const StubServer& server, std::string path, std::string query = "") {
    return Url{"http", "127.0.0.1:" + std::to_string(server.port()), std::move(path), std::move(query)};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // A newline at the end adds no empty element, so two logged lines give exactly two entries.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Checks "<-- <status> <url> (<duration>)" with the short duration notation.
void expectResponseLine(const std::string& line, const std::string& prefix) {
    ASSERT_TRUE(line.starts_with(prefix + " (")) << line;
    ASSERT_TRUE(line.ends_with(")")) << line;
    // Skips the prefix and the two characters " (" and drops the closing one. For the prefix "<--
    // 200 u" of 9 characters and the line "<-- 200 u (12ms)" of 16, it takes 4 characters from
    // position 11, which is "12ms".
    std::string duration = line.substr(prefix.size() + 2, line.size() - prefix.size() - 3);
    // Allows optional hours and minutes and at most two decimals, as in 1m30.5s. The last unit is
    // the microsecond sign, given as its two UTF-8 bytes; the raw string keeps the backslashes for
    // the regex to decode.
    static const std::regex kShort(R"(^([0-9]+h)?([0-9]+m)?[0-9]+(\.[0-9]{1,2})?(ns|ms|s|\xC2\xB5s)$)");
    EXPECT_TRUE(std::regex_match(duration, kShort)) << duration;
}

TEST_F(ClientTest, EveryMethodCarriesTheFixedHeaders) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    Client client(ClientSettings{});
    struct Case {
        std::string method;
        std::optional<std::string> body;
    };
    // DELETE appears with and without a body because both are legal, and the headers must not
    // depend on that.
    const Case cases[] = {{"GET", std::nullopt},
                          {"DELETE", std::nullopt},
                          {"DELETE", "{\"ids\":[1]}"},
                          {"POST", "{\"name\":\"x\"}"},
                          {"PUT", "{}"},
                          {"PATCH", "[]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        auto resp = doRequestB(client, urlOf(server, "api/unit", "pageSize=200"), c.method, "tok", c.body);
        ASSERT_TRUE(resp.has_value()) << resp.error().message;
        EXPECT_EQ(resp->status, 200);
        EXPECT_EQ(resp->body, "{}");
        // Calls run one after the other, so the last recorded request belongs to this pass.
        auto seen = server.requests().back();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.target, "/api/unit?pageSize=200");
        EXPECT_EQ(seen.header("Authorization"), "Bearer tok");
        EXPECT_EQ(seen.header("User-Agent"), "zem/0.43.0");
        // Sent with GET too, although that request has no body to describe.
        EXPECT_EQ(seen.header("Content-Type"), "application/json");
        EXPECT_EQ(seen.body, c.body.value_or(""));
    }
    // One request for each call: nothing was repeated or sent ahead.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

// Reads reuse the client's connection; a write (POST, PATCH) opens one of its own, so that a
// kept connection closing before the answer can never make libcurl send the write twice.
TEST_F(ClientTest, OneClientReusesItsConnectionForAllButWrites) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    Client client(ClientSettings{});
    // Two GETs come first so that a kept connection exists before the first write.
    const char* methods[] = {"GET", "GET", "POST", "PUT", "PATCH", "DELETE"};
    for (const char* method : methods) {
        auto resp = doRequestB(client, urlOf(server, "api"), method, "tok", std::nullopt);
        ASSERT_TRUE(resp.has_value()) << resp.error().message;
    }
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), std::size(methods));
    // Client ports seen so far. The port on the client's side identifies a TCP connection, so a
    // port seen before means a reused connection.
    std::set<int> earlier = {seen[0].remotePort};
    EXPECT_EQ(seen[1].remotePort, seen[0].remotePort);
    for (std::size_t i = 2; i < seen.size(); ++i) {
        SCOPED_TRACE(methods[i]);
        const bool write = seen[i].method == "POST" || seen[i].method == "PATCH";
        // A set is compared and not just the previous port, because after a POST more than one
        // connection may be kept and the client may reuse whichever it likes. PUT and DELETE must
        // use an old one, POST and PATCH a new one.
        EXPECT_EQ(earlier.contains(seen[i].remotePort), !write);
        earlier.insert(seen[i].remotePort);
    }
    // The POST had no body, and its length is still stated as zero, so the server need not guess
    // whether one follows.
    EXPECT_EQ(seen[2].header("Content-Length"), "0");
}

TEST_F(ClientTest, PathsAreEscapedAndSentAsIs) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    Client client(ClientSettings{});
    // In the first row the blank, "?", "#" and the bytes of a non-ASCII letter are escaped while
    // slashes stay; a bare "?" would start the query too early. In the second the dot segments
    // survive, which libcurl would fold by default, and the leading slash is not doubled.
    const std::pair<std::string, std::string> cases[] = {
        {"api/instruction/a b?c#d/\xC3\xA4", "/api/instruction/a%20b%3Fc%23d/%C3%A4"},
        {"/api/x/../y/./z", "/api/x/../y/./z"},
    };
    for (const auto& [path, want] : cases) {
        SCOPED_TRACE(path);
        auto resp = doRequestB(client, urlOf(server, path), "GET", "tok", std::nullopt);
        ASSERT_TRUE(resp.has_value()) << resp.error().message;
        EXPECT_EQ(server.requests().back().target, want);
    }
}

TEST_F(ClientTest, FailedStatusNamesTheRequestUrl) {
    StubServer server([](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/api/auth") res.status = 401;
        if (req.path == "/api/missing") {
            res.status = 404;
            res.set_content("gone", "text/plain");
        }
        // A 202 is in the success range but is still reported as an error here, unlike the 200 and
        // 204 that other tests accept.
        if (req.path == "/api/later") {
            res.status = 202;
            res.set_content("{\"queued\":true}", "application/json");
        }
        if (req.path == "/api/moved") res.status = 302;  // no Location: not followed
    });
    Client client(ClientSettings{});
    // The message for 401 is fixed, the one for 404 appends the body, and other statuses quote the
    // body alone. An empty body leaves nothing after the colon.
    const std::pair<std::string, std::string> cases[] = {
        {"api/auth", "Not authenticated. Maybe token expired or got revoked?"},
        {"api/missing", "Requested resource not found. Original error: gone"},
        {"api/later", "The server returned the following error: {\"queued\":true}"},
        {"api/moved", "The server returned the following error: "},
    };
    for (const auto& [path, want] : cases) {
        SCOPED_TRACE(path);
        auto url = urlOf(server, path, "pageIndex=0");
        auto resp = doRequestB(client, url, "GET", "tok", std::nullopt);
        ASSERT_FALSE(resp.has_value());
        // The address is on a line of its own and includes the query.
        EXPECT_EQ(resp.error().message, want + "\nRequest url: " + url.str());
    }
}

TEST_F(ClientTest, TransportFailureNamesMethodAndQuotedUrl) {
    // Nothing listens on this port, so the connection fails before any status exists.
    int port = testing::closedPort();
    Client client(ClientSettings{});
    const std::pair<std::string, std::string> cases[] = {
        {"GET", "Get"}, {"POST", "Post"}, {"PATCH", "Patch"}, {"DELETE", "Delete"}, {"PUT", "Put"}};
    for (const auto& [method, op] : cases) {
        SCOPED_TRACE(method);
        Url url{"http", "127.0.0.1:" + std::to_string(port), "api", ""};
        auto resp = doRequestB(client, url, method, "tok", std::nullopt);
        ASSERT_FALSE(resp.has_value());
        std::string prefix = op + " \"" + url.str() + "\": ";
        ASSERT_TRUE(resp.error().message.starts_with(prefix)) << resp.error().message;
        // The wording of the reason comes from the transport and may vary, so the test just
        // requires that some text follows the prefix.
        EXPECT_GT(resp.error().message.size(), prefix.size());
    }
}

TEST_F(ClientTest, TimeOutBoundsAnUnansweredRequest) {
    // Gives the client an address that does not answer, so only its own time limit can end the
    // wait.
    testing::SilentPort silent;
    Client client(ClientSettings{300ms});
    Url url{"http", "127.0.0.1:" + std::to_string(silent.port()), "api", ""};
    auto start = std::chrono::steady_clock::now();
    auto resp = doRequestB(client, url, "GET", "tok", std::nullopt);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(resp.has_value());
    EXPECT_TRUE(resp.error().message.starts_with("Get \"" + url.str() + "\": ")) << resp.error().message;
    EXPECT_NE(resp.error().message.find("timed out"), std::string::npos) << resp.error().message;
    // The lower bound leaves 50 ms for timer inaccuracy and shows that the client really waited.
    // The upper one is wide so that a busy machine does not fail the test.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 3s);
}

TEST_F(ClientTest, TimeOutCoversReadingTheBody) {
    StubServer server([](const httplib::Request&, httplib::Response& res) {
        // Sends five bytes about every 50 ms and has no end. Headers arrive at once and the line
        // is never idle for long, so a limit on connecting, on the first byte or on silence would
        // not stop it; the limit must cover the whole transfer.
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(50ms);
            return sink.write("chunk", 5);
        });
    });
    Client client(ClientSettings{300ms});
    auto start = std::chrono::steady_clock::now();
    auto resp = doRequestB(client, urlOf(server, "api/slow"), "GET", "tok", std::nullopt);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(resp.has_value());
    EXPECT_NE(resp.error().message.find("timed out"), std::string::npos) << resp.error().message;
    EXPECT_LT(took, 3s);
}

// A compressed reply read into memory may inflate to 256 MiB; one that goes past is refused
// with one line instead of taking gigabytes. A reply within the bound arrives whole.
TEST_F(ClientTest, CompressedReplyInflatingPastTheBoundIsRefused) {
    struct Row {
        std::string label;
        std::uint64_t megabytes;
        bool refused;
    };
    const std::vector<Row> rows = {{"4 MiB", 4, false}, {"300 MiB", 300, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Exactly 1 MiB: the text around the filler takes 9 characters before and 3 after, hence
        // the 12 subtracted.
        const std::string unit = "{\"name\":\"" + std::string((1u << 20) - 12, 'x') + "\"},";
        const std::string body = zem::gz::gzipRepeated("[", unit, row.megabytes, "{}]");
        // The declared length is that of the compressed bytes, which are few because the unit
        // repeats. The client cannot tell from the header how large the reply will grow and has to
        // count while it inflates.
        testing::RawCapture server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                                   "Content-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        Client client(ClientSettings{});
        auto resp = client.send(Request{"GET", server.url() + "/api/group", {}, std::nullopt});
        if (row.refused) {
            ASSERT_FALSE(resp.has_value());
            EXPECT_EQ(resp.error().message,
                      "Get \"" + server.url() + "/api/group\": the response inflates to more than 256 MiB");
        } else {
            ASSERT_TRUE(resp.has_value()) << resp.error().message;
            // One opening bracket, the units and the three closing characters: for 4 MiB that is
            // 4,194,304 plus 4 bytes.
            ASSERT_EQ(resp->body.size(), 1 + unit.size() * row.megabytes + 3);
            EXPECT_TRUE(resp->body.starts_with("[" + unit + unit));
            EXPECT_TRUE(resp->body.ends_with(unit + "{}]"));
        }
    }
}

TEST_F(ClientTest, ControlCharactersInHeaderValuesAreRefusedBeforeSending) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    Client client(ClientSettings{});
    // A carriage return or line feed would end the header line and let the rest pass as another
    // header. The last token is built with an explicit length, because a plain literal would be
    // cut at its NUL and test nothing.
    const std::string tokens[] = {"tok\r\nX-Injected: 1", "tok\nX", "tok\rX", std::string("tok\0x", 5)};
    for (const auto& token : tokens) {
        auto url = urlOf(server, "api");
        auto resp = doRequestB(client, url, "GET", token, std::nullopt);
        ASSERT_FALSE(resp.has_value());
        // The message names the header but not its value, so the token does not appear in the
        // output.
        EXPECT_EQ(resp.error().message,
                  "Get \"" + url.str() + "\": header \"Authorization\" holds a control character");
    }
    // The check comes before any sending, so the server has seen nothing.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClientTest, DebugLogsTwoLinesPerExchange) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.set_content("[]", "application/json"); });
    Client client(ClientSettings{.log = RequestLog::on});
    auto url = urlOf(server, "api/unit", "pageSize=200");
    ::testing::internal::CaptureStderr();
    auto resp = doRequestB(client, url, "GET", "tok", std::nullopt);
    auto log = lines(::testing::internal::GetCapturedStderr());
    ASSERT_TRUE(resp.has_value()) << resp.error().message;
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "--> GET " + url.str());
    // The duration differs from run to run, so just its form is checked.
    expectResponseLine(log[1], "<-- 200 " + url.str());
}

TEST_F(ClientTest, DebugLogsNoResponseLineForTransportFailures) {
    Client client(ClientSettings{.log = RequestLog::on});
    Url url{"http", "127.0.0.1:" + std::to_string(testing::closedPort()), "api", ""};
    ::testing::internal::CaptureStderr();
    auto resp = doRequestB(client, url, "DELETE", "tok", std::nullopt);
    auto log = lines(::testing::internal::GetCapturedStderr());
    ASSERT_FALSE(resp.has_value());
    // The line for the request is written before the outcome is known. Without an answer there is
    // no status to report, and the failure shows in the returned error instead.
    EXPECT_EQ(log, std::vector<std::string>{"--> DELETE " + url.str()});
}

TEST_F(ClientTest, InsecureClientsStillSendTheSameRequest) {
    StubServer server([](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // The stub speaks plain HTTP, so this checks that the setting leaves the request itself as it
    // was, including the token.
    Client client(ClientSettings{.insecure = Insecure::yes});
    auto resp = doRequestB(client, urlOf(server, "api"), "GET", "tok", std::nullopt);
    ASSERT_TRUE(resp.has_value()) << resp.error().message;
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer tok");
}

TEST_F(ClientTest, RedirectFromAnotherHostIsRefusedAndTheTokenStays) {
    // Declared before origin, whose handler refers to it, so that it is still alive while origin
    // can answer.
    StubServer target([](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    StubServer origin([&target](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", target.url() + "/api/elsewhere");
    });
    std::vector<std::string> rewrites;
    // Records the hosts it is told about and reports success, so the refusal below cannot have
    // come from the callback.
    Client client(ClientSettings{.onHostRewrite = [&](const std::string& host) -> Result<void> {
        rewrites.push_back(host);
        return {};
    }});
    auto url = urlOf(origin, "api");
    auto resp = doRequestB(client, url, "GET", "tok", std::nullopt);
    ASSERT_FALSE(resp.has_value());
    EXPECT_EQ(resp.error().message, "Get \"" + url.str() + "\": bad redirect. Tokens not forwarded");
    // The redirect is judged before it is followed: the second server gets no request at all, not
    // even one without the token.
    EXPECT_TRUE(target.requests().empty());
    EXPECT_TRUE(rewrites.empty());
}

// Serves as HTTP proxy for made-up Tarvello hosts: requests arrive in absolute form.
class RedirectTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        m_proxy = std::make_unique<StubServer>([this](const httplib::Request& req, httplib::Response& res) {
            // Read anew at each request, so a test may assign m_answer after the server has
            // started. While it is empty the stub gives its default reply.
            if (m_answer) m_answer(req, res);
        });
        // Needs the address of the running stub, so the server must be started first. Tests build
        // their client after this point.
        m_httpProxy.emplace("HTTP_PROXY", m_proxy->url());
    }

    // Runs on the server's side while the test waits for its reply, so a test sets it before
    // sending. It may refer to locals of the test, because no request is sent after the test body
    // ends.
    std::function<void(const httplib::Request&, httplib::Response&)> m_answer;
    std::unique_ptr<StubServer> m_proxy;
    // Declared after m_proxy and so destroyed before it: the proxy setting is given up while the
    // stub still exists, and before the base class gives up its own environment.
    std::optional<ScopedEnv> m_httpProxy;
};

TEST_F(RedirectTest, MatchingHostIsFollowedRewritesTheConfigAndKeepsTheToken) {
    const std::string first = "http://" + kAssistant + ":8443/api/unit?pageSize=200";
    const std::string second = "http://" + kInstance + "/api/unit?pageSize=200";
    m_answer = [&](const httplib::Request& req, httplib::Response& res) {
        // The proxy receives the full address, so the handler can tell hosts apart by comparing
        // the whole target. Anything unexpected gets a 500, which makes the test fail.
        if (req.target == first) {
            res.status = 302;
            res.set_header("Location", second);
        } else if (req.target == second) {
            res.set_content("[1]", "application/json");
        } else {
            res.status = 500;
        }
    };
    std::vector<std::string> rewrites;
    Client client(ClientSettings{.log = RequestLog::on, .onHostRewrite = [&](const std::string& host) -> Result<void> {
                                     rewrites.push_back(host);
                                     return {};
                                 }});
    Url url{"http", kAssistant + ":8443", "api/unit", "pageSize=200"};
    ::testing::internal::CaptureStderr();
    auto resp = doRequestB(client, url, "GET", "tok", std::nullopt);
    auto log = lines(::testing::internal::GetCapturedStderr());
    ASSERT_TRUE(resp.has_value()) << resp.error().message;
    EXPECT_EQ(resp->body, "[1]");
    // The response carries the address that finally answered, not the one first asked for.
    EXPECT_EQ(resp->url, second);

    auto seen = m_proxy->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].target, second);
    // The header must follow the redirect; keeping the first host would send the request to the
    // wrong site behind a shared server.
    EXPECT_EQ(seen[1].header("Host"), kInstance);
    EXPECT_EQ(seen[1].header("Authorization"), "Bearer tok");
    EXPECT_EQ(seen[1].header("User-Agent"), "zem/0.43.0");

    // Called once, with the new host and https in front although the redirect itself used http.
    EXPECT_EQ(rewrites, std::vector<std::string>{"https://" + kInstance});

    // Both hops are logged, each with its own request and response line.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "--> GET " + first);
    expectResponseLine(log[1], "<-- 302 " + first);
    EXPECT_EQ(log[2], "--> GET " + second);
    expectResponseLine(log[3], "<-- 200 " + second);
}

TEST_F(RedirectTest, AFailedHostRewriteRefusesTheRedirect) {
    const std::string first = "http://" + kAssistant + "/api";
    m_answer = [&](const httplib::Request& req, httplib::Response& res) {
        if (req.target == first) {
            res.status = 301;
            res.set_header("Location", "http://" + kInstance + "/api");
        } else {
            res.status = 204;
        }
    };
    Client client(ClientSettings{.onHostRewrite = [](const std::string&) -> Result<void> {
        // Stands for a configuration file that cannot be written.
        return fail("can not write to config: permission denied");
    }});
    auto resp = doRequestB(client, Url{"http", kAssistant, "api", ""}, "GET", "tok", std::nullopt);
    ASSERT_FALSE(resp.has_value());
    EXPECT_EQ(resp.error().message, "Get \"" + first + "\": can not write to config: permission denied");
    // The callback runs before the next hop. When it fails, the redirect is not followed and its
    // message becomes the error of the request.
    EXPECT_EQ(m_proxy->requests().size(), 1u);
}

TEST_F(RedirectTest, TokenIsNotForwardedToForeignHosts) {
    const std::string first = "http://" + kAssistant + "/api/x";
    m_answer = [&](const httplib::Request& req, httplib::Response& res) {
        if (req.target == first) {
            res.status = 302;
            res.set_header("Location", "http://elsewhere.example/x");
        } else if (req.target == "http://eu." + kAssistant + "/y") {
            res.status = 200;
        } else {
            res.status = 307;
            res.set_header("Location", "http://eu." + kAssistant + "/y");
        }
    };
    Client client(ClientSettings{});
    ::testing::internal::CaptureStderr();
    auto resp = client.send(Request{"GET", first,
                                    {{"Authorization", "Bearer tok"}, {"User-Agent", "zem/0.43.0"},
                                     {"Content-Type", "application/json"}},
                                    std::nullopt});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(resp.has_value()) << resp.error().message;
    auto seen = m_proxy->requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].target, "http://elsewhere.example/x");
    // The token is withheld from the foreign host while the other headers go along.
    EXPECT_EQ(seen[1].header("Authorization"), std::nullopt);
    EXPECT_EQ(seen[1].header("User-Agent"), "zem/0.43.0");
    EXPECT_EQ(seen[1].header("Content-Type"), "application/json");
    EXPECT_EQ(seen[2].target, "http://eu." + kAssistant + "/y");
    // The token returns on the third hop, so the choice is made anew for each host from the
    // original headers and is not carried over from the hop before.
    EXPECT_EQ(seen[2].header("Authorization"), "Bearer tok");
}

TEST_F(RedirectTest, StatusDecidesMethodAndBody) {
    struct Case {
        std::string method;
        int status;
        std::string wantMethod;
        bool keepsBody;
    };
    // 301 and 302 turn POST into GET and 303 does so for PUT and DELETE, all without the body. 307
    // and 308 repeat the method and the body unchanged. The GET row is given a body too, and it is
    // dropped after the 301.
    const Case cases[] = {
        {"POST", 301, "GET", false}, {"POST", 302, "GET", false}, {"PUT", 303, "GET", false},
        {"DELETE", 303, "GET", false}, {"GET", 301, "GET", false}, {"POST", 307, "POST", true},
        {"PUT", 307, "PUT", true},    {"PATCH", 308, "PATCH", true},
    };
    const std::string first = "http://" + kAssistant + "/api/thing";
    const std::string second = "http://" + kInstance + "/api/thing";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + std::to_string(c.status));
        // Assigned again in each pass, because the handler refers to the row that is current.
        m_answer = [&](const httplib::Request& req, httplib::Response& res) {
            if (req.target == first) {
                res.status = c.status;
                res.set_header("Location", second);
            } else {
                res.set_content("done", "text/plain");
            }
        };
        Client client(ClientSettings{});
        // The proxy lives through all rows and keeps its records, so each pass counts from here
        // and expects two more requests.
        std::size_t before = m_proxy->requests().size();
        ::testing::internal::CaptureStderr();
        auto resp = client.send(Request{c.method, first, {{"Authorization", "Bearer tok"}}, "{\"a\":1}"});
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(resp.has_value()) << resp.error().message;
        EXPECT_EQ(resp->body, "done");
        auto seen = m_proxy->requests();
        ASSERT_EQ(seen.size(), before + 2);
        EXPECT_EQ(seen.back().target, second);
        EXPECT_EQ(seen.back().method, c.wantMethod);
        EXPECT_EQ(seen.back().body, c.keepsBody ? "{\"a\":1}" : "");
        EXPECT_EQ(seen.back().header("Authorization"), "Bearer tok");
    }
}

TEST_F(RedirectTest, TimeOutBoundsTheWholeChain) {
    m_answer = [&](const httplib::Request&, httplib::Response& res) {
        // Each answer is quick and leads to another redirect. With 400 ms in total and 30 ms for
        // each hop, at most about 13 hops fit, and a limit that started over at each hop would not
        // end the loop.
        std::this_thread::sleep_for(30ms);
        res.status = 302;
        res.set_header("Location", "http://" + kAssistant + "/loop");
    };
    Client client(ClientSettings{400ms});
    auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStderr();
    auto resp = client.send(Request{"GET", "http://" + kAssistant + "/api", {}, std::nullopt});
    ::testing::internal::GetCapturedStderr();
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(resp.has_value());
    // The time may run out on the first address or on a later one, so the check stops after the
    // host, which they share.
    EXPECT_TRUE(resp.error().message.starts_with("Get \"http://" + kAssistant + "/")) << resp.error().message;
    // More than two requests prove that redirects were really followed before the time ran out.
    EXPECT_GT(m_proxy->requests().size(), 2u);
    // Ending close to the limit shows that the time stopped the chain and not a cap on the number
    // of redirects.
    EXPECT_GE(took, 350ms);
    EXPECT_LT(took, 3s);
}

}  // namespace
}  // namespace zem::http
