// zem ping and zem login, and the request behaviour every command shares.

#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

#include "cases.hpp"

namespace zem::e2e {
namespace {

// The keys build and db must not show up in the output; pingOutput expects the version alone.
const std::string kVersionReply = R"({"build":"b","version":"1.2.3","db":"d"})";

// The expected text has a space between the closing brace and the newline. The version is pasted
// in as it stands, so a caller must pass it already JSON-escaped.
std::string pingOutput(const std::string& server, const std::string& version) {
    return "{\n  \"server\": \"" + server + "\",\n  \"version\": \"" + version + "\"\n} \n";
}

// The two requests are made in a fixed order, /api first and then /api/version, and both must
// succeed before anything is printed.
TEST(Ping, PrintsServerAndVersionAfterTwoRequests) {
    StubServer server;
    server.reply("GET", "/api", 200, "{}");
    server.reply("GET", "/api/version", 200, kVersionReply);
    Sandbox box;
    box.configure(server, "tok");
    // The two extra words must change neither the result nor the requests.
    auto r = box.run({"ping", "ignored", "args"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, pingOutput(server.url(), "1.2.3"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(server.requestLines(), (std::vector<std::string>{"GET /api", "GET /api/version"}));
    // Both requests carry the same headers, Content-Type included, even though a GET here has an
    // empty body.
    for (const auto& req : server.requests()) {
        EXPECT_EQ(req.header("Authorization"), "Bearer tok");
        EXPECT_EQ(req.header("User-Agent"), kUserAgent);
        EXPECT_EQ(req.header("Content-Type"), "application/json");
        EXPECT_EQ(req.body, "");
    }
    server.verify();
}

// The version key is looked up without regard to case, and a reply without it still counts as
// success.
TEST(Ping, VersionIsMatchedInAnyCaseAndMayBeMissing) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"VERSION":"2.0","Build":"x"})", "2.0"},
        {R"({"build":"b"})", ""},
        {R"({"version":"<&>"})", "\\u003c\\u0026\\u003e"},
    };
    for (const auto& [reply, version] : cases) {
        SCOPED_TRACE(reply);
        StubServer server;
        // An empty body passes here just as {} does in the test above, so ping does not need JSON
        // from the first request.
        server.reply("GET", "/api", 200, "");
        server.reply("GET", "/api/version", 200, reply);
        Sandbox box;
        box.configure(server);
        auto r = box.run({"ping"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, pingOutput(server.url(), version));
    }
}

// A failing ping prints nothing on standard output, exits with 1 and names the URL of the request
// that failed, or reports a config error before any request.
TEST(Ping, Failures) {
    struct Case {
        std::string name;
        std::string host;  // {url} for the stub server
        std::vector<Stub> stubs;
        std::string wantErr;  // {url} replaced
        std::size_t wantRequests;
    };
    // A 401 on /api ends the run after one request, and its body "nope" is left out of the
    // message. A 500 on /api/version comes after two requests and its body "boom" is quoted. The
    // two bad hosts fail while the config is loaded, hence zero requests.
    const std::vector<Case> cases = {
        {"expired token stops before the second request", "{url}", {{"GET", "/api", std::nullopt, 401, "nope"}},
         "Error pinging server. Not authenticated. Maybe token expired or got revoked?\nRequest url: {url}/api\n", 1},
        {"version refused", "{url}",
         {{"GET", "/api", std::nullopt, 200, ""}, {"GET", "/api/version", std::nullopt, 500, "boom"}},
         "Error pinging server. The server returned the following error: boom\nRequest url: {url}/api/version\n", 2},
        {"unsupported scheme", "ftp://x", {}, "Error loading config: Error parsing Tarvello host: unsupported scheme: ftp\n", 0},
        {"no hostname", "https://", {}, "Error loading config: Error parsing Tarvello host: no hostname in URL\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubServer server;
        for (const auto& s : c.stubs) server.add(s);
        Sandbox box;
        // The placeholder is recognised here just when it is the whole host; inside wantErr, fill
        // replaces it within longer text. The stub's URL is known only at run time, so the table
        // cannot hold it.
        std::string host = c.host == "{url}" ? server.url() : c.host;
        box.writeFile(".zem.yaml", "host: " + host + "\ntoken: t\n");
        auto r = box.run({"ping"});
        std::string want = fill(c.wantErr, server.url());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, want);
        EXPECT_EQ(server.requests().size(), c.wantRequests);
        server.verify();
    }
}

// The version must be a JSON string; the number 5 makes decoding fail although the status was 200.
TEST(Ping, UndecodableVersionReplyIsOneLine) {
    StubServer server;
    server.reply("GET", "/api", 200, "");
    server.reply("GET", "/api/version", 200, R"({"version": 5})");
    Sandbox box;
    box.configure(server);
    auto r = box.run({"ping"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Error parsing response from server: ")) << r.err;
    // The first newline has to be the last character, which rules out a message of several lines.
    // The decoder's own wording after the prefix is left open.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// With no config file and no flags, the run stops at loading the config and points to the login
// command.
TEST(Ping, NotConfigured) {
    Sandbox box;
    auto r = box.run({"ping"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Error loading config: Not configured. Provide a host and a token or configure zem with `zem login`\n");
}

// Uses the unit listing as a sample command to pin how a reply status becomes an error text. The
// prefix names the method and path, and the full URL follows on a line of its own.
TEST(Requests, StatusTextsCarryTheRequestUrl) {
    struct Case {
        int status;
        std::string body;
        std::string text;
    };
    // 202 is treated as an error here despite being a 2xx code. 401 drops the body, while 403 and
    // 404 quote it after their own wording. The 302 has no Location header, so it is reported like
    // other refusals, and its empty body leaves the text ending in a space.
    const Case cases[] = {
        {202, "queued", "The server returned the following error: queued"},
        {401, "ignored", "Not authenticated. Maybe token expired or got revoked?"},
        {403, "denied", "No permissions for this request. Original error: denied"},
        {404, "gone", "Requested resource not found. Original error: gone"},
        {500, "{\"error\":1}", "The server returned the following error: {\"error\":1}"},
        {302, "", "The server returned the following error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        StubServer server;
        server.reply("GET", "/api/unit", c.status, c.body);
        Sandbox box;
        box.configure(server);
        auto r = box.run({"unit", "ls"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error running GET api/unit: " + c.text + "\nRequest url: " + server.url() + "/api/unit\n");
    }
    // 200 and 201 both lead to the decoded list being printed.
    for (int ok : {200, 201}) {
        StubServer server;
        server.reply("GET", "/api/unit", ok, R"([{"id":1,"name":"l","type":"volume"}])");
        Sandbox box;
        box.configure(server);
        auto r = box.run({"unit", "ls"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "[\n  {\n    \"id\": 1,\n    \"name\": \"l\",\n    \"type\": \"volume\"\n  }\n]\n");
    }
}

TEST(Requests, HostFormsAndTransportFailure) {
    StubServer server;
    server.reply("GET", "/api/unit", 200, "null");
    Sandbox box;
    // The path and query after the host must be dropped: the stub answers /api/unit, not
    // /some/page/api/unit.
    box.writeFile(".zem.yaml", "host: " + server.url() + "/some/page?x=1\ntoken: t\n");
    auto r = box.run({"unit", "ls"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A JSON null in place of a list prints as null and is no error.
    EXPECT_EQ(r.out, "null\n");
    server.verify();

    // Nothing is expected to listen on port 1, so the connection itself fails and there is no
    // status to report. The system's reason varies, which is why the check covers the prefix and
    // the single line.
    box.writeFile(".zem.yaml", "host: http://127.0.0.1:1\ntoken: t\n");
    auto refused = box.run({"unit", "ls"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("Error running GET api/unit: Get \"http://127.0.0.1:1/api/unit\": ")) << refused.err;
    EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1);
}

TEST(Requests, DebugLogsTwoLinesPerExchangeUnlessInsecure) {
    StubServer server;
    // One stub has to serve the three runs below.
    server.add({"GET", "/api/unit", std::nullopt, 200, "[]", {}, true});
    Sandbox box;
    box.configure(server);
    auto r = box.run({"unit", "ls"}, {.env = {{"DEBUG", "true"}}});
    EXPECT_EQ(r.status, 0);
    // The duration takes at most two decimals and one of four units, so 1.25ms matches and 1.250ms
    // does not. regex_match must consume the whole text, so a third log line would fail the test.
    std::regex want("--> GET " + server.url() + "/api/unit\n<-- 200 " + server.url() +
                    R"(/api/unit \([0-9]+(\.[0-9]{1,2})?(ns|µs|ms|s)\)
)");
    EXPECT_TRUE(std::regex_match(r.err, want)) << r.err;

    // The same DEBUG=true now has to stay silent because the config says insecure: true.
    box.writeFile(".zem.yaml", "host: " + server.url() + "\ntoken: t\ninsecure: true\n");
    auto quiet = box.run({"unit", "ls"}, {.env = {{"DEBUG", "true"}}});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    // The config file still says insecure: true, but the environment sets ZEM_INSECURE=false;
    // DEBUG=1 must log nothing either way.
    auto other = box.run({"unit", "ls"}, {.env = {{"DEBUG", "1"}, {"ZEM_INSECURE", "false"}}});
    EXPECT_EQ(other.err, "");
}

// A redirect from a host that is not an assistant host ends in an error, and the second server
// must never be contacted, since a request there would carry the token.
TEST(Requests, RedirectFromUnknownHostIsRefusedWithoutForwardingTheToken) {
    StubServer target;
    StubServer server;
    server.add({"GET", "/api/unit", std::nullopt, 302, "", {{"Location", target.url() + "/api/unit"}}});
    Sandbox box;
    box.configure(server);
    // Kept for comparison at the end, because a redirect from an assistant host does rewrite this
    // file.
    const std::string before = box.readFile(".zem.yaml");
    auto r = box.run({"unit", "ls"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Error running GET api/unit: Get \"" + server.url() + "/api/unit\": ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("bad redirect. Tokens not forwarded\n")) << r.err;
    EXPECT_TRUE(target.requests().empty());
    EXPECT_EQ(box.readFile(".zem.yaml"), before);
}

TEST(Requests, RedirectFromAssistantHostRewritesTheConfiguredHost) {
    // The stub stands in as the proxy for both the assistant host and the instance host.
    StubServer proxy;
    // A client sends the absolute URL as the request target to an HTTP proxy, so the stub paths
    // here are full URLs with host and port.
    proxy.add({"GET", "http://assistant.acme.tarvello.io:8443/api/unit", std::nullopt, 301, "",
               {{"Location", "http://acme.tarvello.io/api/unit"}}});
    proxy.reply("GET", "http://acme.tarvello.io/api/unit", 200, "[]");
    Sandbox box;
    box.writeFile(".zem.yaml", "host: http://assistant.acme.tarvello.io:8443\ntoken: tok\n");
    // The proxy setting brings requests for both host names to the stub, without either name
    // having to resolve.
    auto r = box.run({"unit", "ls"}, {.env = {{"HTTP_PROXY", proxy.url()}}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
    auto requests = proxy.requests();
    // Stops the test if there is no second request, because requests[1] is read next.
    ASSERT_EQ(requests.size(), 2u);
    // On this redirect the token does travel along to the new host.
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer tok");
    // The saved host is https and has no port, although both the configured host and the Location
    // used http. The token line stays as it was.
    EXPECT_EQ(box.readFile(".zem.yaml"), "host: https://acme.tarvello.io\ntoken: tok\n");
    proxy.verify();
}

// With no config file present, login tests the credentials with the same two requests as ping and
// then writes .zem.yml in the working folder, not in the home folder.
TEST(Login, CreatesTheConfigFileInTheWorkingFolder) {
    StubServer server;
    server.reply("GET", "/api", 200, "");
    server.reply("GET", "/api/version", 200, kVersionReply);
    Sandbox box;
    auto r = box.run({"login", "--host=" + server.url(), "-t", "abc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, pingOutput(server.url(), "1.2.3"));
    // Both notices go to standard error, which leaves standard output with the ping result alone.
    EXPECT_EQ(r.err, "creating new config file\nLogged in successfully\n");
    // insecure: false is written although no flag gave it.
    EXPECT_EQ(box.readFile(".zem.yml"), "host: " + server.url() + "\ninsecure: false\ntoken: abc\n");
    struct stat st {};
    ASSERT_EQ(stat((box.cwd() / ".zem.yml").c_str(), &st), 0);
    // The file holds the token, so it must be readable and writable by its owner alone. The mask
    // removes the file type bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(box.home() / ".zem.yml"));
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer abc");
}

// An existing config in the home folder is updated in place and stays JSON; no second file is
// announced.
TEST(Login, RewritesAnExistingFileInItsOwnFormat) {
    StubServer server;
    server.reply("GET", "/api", 200, "");
    server.reply("GET", "/api/version", 200, kVersionReply);
    Sandbox box;
    box.writeFile(box.home() / ".zem.json", R"({"host":"http://old.example","token":"old","extra":"kept"})");
    // 0640 differs from the 0600 a new file gets, so the check at the end can tell a kept mode
    // from a default one.
    chmod((box.home() / ".zem.json").c_str(), 0640);
    auto r = box.run({"login", "--host", server.url() + "/ignored/path", "--token=new", "-i"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Logged in successfully\n");
    // The unknown key "extra" survives, the host loses its path, and -i becomes insecure: true.
    // The keys come out in alphabetical order.
    EXPECT_EQ(box.readFile(box.home() / ".zem.json"),
              "{\n  \"extra\": \"kept\",\n  \"host\": \"" + server.url() + "\",\n  \"insecure\": true,\n  \"token\": \"new\"\n}\n");
    struct stat st {};
    ASSERT_EQ(stat((box.home() / ".zem.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The new credentials are tried before anything is written, so a 401 keeps the old host and token
// usable.
TEST(Login, FailedTestLeavesTheFileUntouched) {
    StubServer server;
    server.reply("GET", "/api", 401, "");
    Sandbox box;
    box.writeFile(".zem.yaml", "host: http://old.example\ntoken: old\n");
    auto r = box.run({"login", "--host=" + server.url(), "--token=bad"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error pinging server. Not authenticated. Maybe token expired or got revoked?\nRequest url: " +
                         server.url() + "/api\n");
    EXPECT_EQ(box.readFile(".zem.yaml"), "host: http://old.example\ntoken: old\n");
}

TEST(Login, AsksForWhatTheFlagsDoNotGive) {
    StubServer server;
    server.reply("GET", "/api", 200, "");
    server.reply("GET", "/api/version", 200, kVersionReply);
    Sandbox box;
    // The spaces around the URL must be trimmed before it is used.
    auto r = box.run({"login"}, {.stdinData = "  " + server.url() + "  \nsecret\n", .stdinKind = StdinKind::pipe});
    EXPECT_EQ(r.status, 0) << r.err;
    // Both prompts run together on one line, because with piped input nothing echoes a line break.
    EXPECT_EQ(r.out, "URL: Token: " + pingOutput(server.url(), "1.2.3"));
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer secret");
}

TEST(Login, TokenTypedOnATerminalIsNotEchoed) {
    StubServer server;
    server.reply("GET", "/api", 200, "");
    server.reply("GET", "/api/version", 200, kVersionReply);
    Sandbox box;
    auto r = box.run({"login"}, {.stdinData = server.url() + "\nsecret-token\n", .stdinKind = StdinKind::terminal});
    EXPECT_EQ(r.status, 0) << r.err;
    // The line break after the token prompt is part of the command's own output, since the Enter
    // key is not echoed while the token is typed.
    EXPECT_EQ(r.out, "URL: Token: \n" + pingOutput(server.url(), "1.2.3"));
    // Finding the URL proves that the terminal does echo here, which gives the next check its
    // meaning.
    EXPECT_NE(r.terminal.find(server.url()), std::string::npos) << r.terminal;
    EXPECT_EQ(r.terminal.find("secret-token"), std::string::npos) << r.terminal;
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer secret-token");
}

TEST(Login, InputFailures) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string wantOut;
        std::string wantErr;
    };
    // An empty URL line is taken as an answer: the token is still asked for and the URL refused
    // afterwards. Input that ends without a newline counts as EOF, so "server.example" is not used
    // and no token prompt follows. A host given by flag skips its prompt, and with both flags
    // nothing is asked.
    const Case cases[] = {
        {{"login"}, "\ntok\n", "URL: Token: ", "could not parse URL. no hostname in URL\n"},
        {{"login"}, "server.example", "URL: \n", "error reading input: EOF\n"},
        {{"login", "--host=server.example"}, "", "Token: \n", "error reading input: EOF\n"},
        {{"login", "--host=ftp://x", "-t", "t"}, "", "", "could not parse URL. unsupported scheme: ftp\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wantErr);
        Sandbox box;
        auto r = box.run(c.args, {.stdinData = c.input, .stdinKind = StdinKind::pipe});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.wantOut);
        EXPECT_EQ(r.err, c.wantErr);
        // None of these failures may leave a config file behind.
        EXPECT_FALSE(std::filesystem::exists(box.cwd() / ".zem.yml"));
    }
}

// The file named by --config is created if it does not exist, without the notice about a new file.
TEST(Login, ConfigFlagNamesTheFileToWrite) {
    StubServer server;
    // Two logins run against these stubs. Requests are not counted, so the test leaves open
    // whether the second one pings before it fails.
    server.add({"GET", "/api", std::nullopt, 200, "", {}, true});
    server.add({"GET", "/api/version", std::nullopt, 200, kVersionReply, {}, true});
    Sandbox box;
    auto r = box.run({"login", "--config=missing.yaml", "--host=" + server.url(), "--token=abc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Logged in successfully\n");
    EXPECT_EQ(box.readFile("missing.yaml"), "host: " + server.url() + "\ninsecure: false\ntoken: abc\n");

    // The file's extension decides the format, and an unknown one is an error. There is no
    // fallback to .zem.yml, as the last check shows.
    auto bad = box.run({"login", "--config=conf.xyz", "--host=" + server.url(), "--token=abc"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "can not write to config: Unsupported Config Type \"xyz\"\n");
    EXPECT_FALSE(std::filesystem::exists(box.cwd() / "conf.xyz"));
    EXPECT_FALSE(std::filesystem::exists(box.cwd() / ".zem.yml"));
}

}  // namespace
}  // namespace zem::e2e
