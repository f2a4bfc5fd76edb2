// HTTPS end to end: server certificates checked against the trust store that SSL_CERT_FILE /
// SSL_CERT_DIR name, refused before any request is sent (so the token never reaches a server
// that was not proved), and accepted once `insecure` is set in the file or the environment.

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "cases.hpp"
#include "harness.hpp"
#include "tls_kit.hpp"

namespace zem::e2e {
namespace {

namespace fs = std::filesystem;

// Runs zem ping and zem login against stub servers whose certificate or protocol is sound or wrong
// in one way, and checks exit status, output, stored configuration and the requests that arrived.
// The first test crosses a table of peers with a table of settings: runCell takes one pair, starts
// the peer, writes the configuration, runs the command and derives from both tables whether it
// must connect. The login test plays three scenes by hand, since there the file left by one
// command matters to the next. The token is part of every run, and leaks searches all captured
// output for it.
constexpr const char* kToken = "tls-tok-5Rw8-secret";
// Only the version may show up in the output; build and db are there to be ignored.
const std::string kVersionReply = R"({"build":"b","version":"4.5.6","db":"d"})";

// The blank between the closing brace and the line break is part of the expected output, which is
// compared exactly.
std::string pingOutput(const std::string& server) {
    return "{\n  \"server\": \"" + server + "\",\n  \"version\": \"4.5.6\"\n} \n";
}

// Looks at the terminal text as well as at both streams, so a token shown in any of the three
// counts.
bool leaks(const RunResult& r) {
    return r.out.find(kToken) != std::string::npos || r.err.find(kToken) != std::string::npos ||
           r.terminal.find(kToken) != std::string::npos;
}

// Where the command is pointed and what answers there.
enum class Peer {
    sound,          // TLS with the server certificate the test CA issued
    selfSigned,     // TLS with a self-signed certificate
    unknownIssuer,  // TLS with a certificate of a CA nobody trusts
    expired,        // TLS with an expired certificate of the test CA
    wrongHost,      // TLS with a certificate of the test CA for another host
    plainOnHttps,   // plain HTTP behind an https:// host
    tlsOnHttp,      // TLS behind an http:// host
};

// Returns a new server that the caller owns. With a certificate the server speaks TLS, without one
// plain HTTP.
std::unique_ptr<StubServer> startPeer(Peer peer) {
    const auto& certs = testCertificates();
    switch (peer) {
        case Peer::sound: return std::make_unique<StubServer>(certs.server);
        case Peer::selfSigned: return std::make_unique<StubServer>(certs.selfSigned);
        case Peer::unknownIssuer: return std::make_unique<StubServer>(certs.unknownIssuer);
        case Peer::expired: return std::make_unique<StubServer>(certs.expired);
        case Peer::wrongHost: return std::make_unique<StubServer>(certs.wrongHost);
        // A plain server is enough here, because hostFor supplies the https scheme that does not
        // fit it.
        case Peer::plainOnHttps: return std::make_unique<StubServer>();
        // Uses the sound certificate, so that the scheme is the only thing wrong.
        case Peer::tlsOnHttp: return std::make_unique<StubServer>(certs.server);
    }
    // Every enumerator returns above; a new one needs its own case, since runCell uses the pointer
    // without a null check.
    return nullptr;
}

// The host zem is configured with for `server`.
std::string hostFor(Peer peer, const StubServer& server) {
    std::string url = server.url();
    if (peer == Peer::plainOnHttps) return "https" + url.substr(url.find("://"));
    if (peer == Peer::tlsOnHttp) return "http" + url.substr(url.find("://"));
    return url;
}

// Describes one peer and its outcome under both kinds of mode: refusal decides when certificates
// are checked, insecureConnects when they are not.
struct Row {
    std::string name;
    Peer peer;
    std::map<std::string, std::string> trust;  // SSL_CERT_FILE / SSL_CERT_DIR
    // May contain <*> where the text varies. A row with insecureConnects false needs this text in
    // insecure modes too.
    std::string refusal;                       // reason when certificates are checked; "" when accepted
    // False for the two protocol mismatches, which skipping the certificate check does not cure.
    bool insecureConnects;                     // without checks the exchange succeeds
    bool everyMode;                            // false: only the basic modes
};

// One way of setting insecure and DEBUG, through the file, the environment or both; insecure and
// log state the effect expected of them.
struct Mode {
    std::string name;
    std::string fileLines;  // added to the configuration file
    std::map<std::string, std::string> env;
    bool insecure;  // certificates go unchecked
    bool log;       // the request log is written
    bool basic;     // run for every row
};

// Runs `zem ping` against a fresh `row.peer` in `mode` and checks all of it; returns whether
// the token showed in any output.
bool runCell(const Row& row, const Mode& mode) {
    auto server = startPeer(row.peer);
    const std::string host = hostFor(row.peer, *server);
    // For example, the self-signed row has a refusal, so it fails when checked, but it connects
    // with ZEM_INSECURE=true.
    const bool connects = mode.insecure ? row.insecureConnects : row.refusal.empty();
    // Replies are registered only where the exchange should take place; otherwise no request may
    // arrive at all.
    if (connects) {
        server->reply("GET", "/api", 200, "{}");
        server->reply("GET", "/api/version", 200, kVersionReply);
    }
    Sandbox box;
    box.writeFile(".zem.yaml", "host: " + host + "\ntoken: " + kToken + "\n" + mode.fileLines);
    std::map<std::string, std::string> env = row.trust;
    // insert keeps an entry that is already there, so trust would win over the mode. The two
    // tables use different variables, which keeps them from colliding.
    env.insert(mode.env.begin(), mode.env.end());

    auto r = box.run({"ping"}, {.env = env});
    if (connects) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, pingOutput(host));
        const std::string log =
            "--> GET {url}/api\n<-- 200 {url}/api (<*>)\n--> GET {url}/api/version\n<-- 200 {url}/api/version (<*>)\n";
        // An empty want also checks that nothing is written to the error stream when no log is
        // due.
        const std::string want = mode.log ? fill(log, host) : "";
        EXPECT_TRUE(matches(want, r.err)) << r.err;
        EXPECT_EQ(server->requestLines(), (std::vector<std::string>{"GET /api", "GET /api/version"}));
        for (const auto& request : server->requests())
            EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kToken);
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // With the log on, only the outgoing line appears, as no answer ever comes. The
        // std::string is needed because two string literals cannot be joined with +.
        EXPECT_TRUE(matches(fill((mode.log ? "--> GET {url}/api\n" : "") +
                                     std::string("Error pinging server. Get \"{url}/api\": ") + row.refusal + "\n",
                                 host),
                            r.err))
            << r.err;
        // The streamed text is evaluated only when the check fails, so front() is called only on a
        // list that has an entry.
        EXPECT_TRUE(server->requests().empty()) << server->requestLines().front();
    }
    server->verify();
    return leaks(r);
}

TEST(Tls, CertificatesAreCheckedUnlessInsecure) {
    const auto& certs = testCertificates();
    const std::string missing = (certs.folder / "missing.pem").string();
    using Trust = std::map<std::string, std::string>;
    const Trust caFile = {{"SSL_CERT_FILE", certs.caFile.string()}};
    const Trust caDir = {{"SSL_CERT_DIR", certs.hashedDir.string()}};
    // The variable holds a list separated by colons; the first folder does not exist, and the
    // search has to go on to the second.
    const Trust caLaterDir = {{"SSL_CERT_DIR", missing + ":" + certs.hashedDir.string()}};
    // OpenSSL finds a CA in a folder by file names made from a hash of its subject, so naming a
    // folder without such an entry for the CA does not make it trusted.
    const Trust dirWithoutCa = {{"SSL_CERT_DIR", certs.folder.string()}};
    // A trust file that cannot be loaded is an error of its own, even though the server is sound.
    const Trust noFile = {{"SSL_CERT_FILE", missing}};
    const std::string noIssuer = "SSL certificate problem: unable to get local issuer certificate";
    // clang-format off
    const std::vector<Row> rows = {
        {"test CA in SSL_CERT_FILE",           Peer::sound,         caFile,       "", true, true},
        {"test CA in hashed SSL_CERT_DIR",     Peer::sound,         caDir,        "", true, false},
        {"test CA in a later SSL_CERT_DIR",    Peer::sound,         caLaterDir,   "", true, false},
        {"SSL_CERT_DIR without the test CA",   Peer::sound,         dirWithoutCa, noIssuer, true, false},
        {"test CA not trusted",                Peer::sound,         {},           noIssuer, true, false},
        {"SSL_CERT_FILE names no file",        Peer::sound,         noFile,       "error setting certificate file: " + missing, true, true},
        {"self-signed",                        Peer::selfSigned,    caFile,       "SSL certificate problem: self-signed certificate", true, true},
        {"unknown CA",                         Peer::unknownIssuer, caFile,       noIssuer, true, true},
        {"expired",                            Peer::expired,       caFile,       "SSL certificate problem: certificate has expired", true, true},
        {"wrong host name",                    Peer::wrongHost,     caFile,       "SSL: no alternative certificate subject name matches target host name '127.0.0.1'", true, true},
        {"plain HTTP on an https host",        Peer::plainOnHttps,  caFile,       "OpenSSL/<*>: error:0A00010B:SSL routines::wrong version number", false, true},
        {"TLS server on an http host",         Peer::tlsOnHttp,     caFile,       "Empty reply from server", false, true},
    };
    // ZEM_INSECURE=false must win over insecure: true in the file, so that mode expects the
    // refusals. DEBUG=true brings a log only while certificates are checked.
    const std::vector<Mode> modes = {
        {"checked",                            "",                 {},                          false, false, true},
        {"checked, DEBUG=true",                "",                 {{"DEBUG", "true"}},         false, true,  false},
        {"ZEM_INSECURE=false over the file",   "insecure: true\n", {{"ZEM_INSECURE", "false"}}, false, false, false},
        {"insecure: true in the file",         "insecure: true\n", {},                          true,  false, false},
        {"ZEM_INSECURE=true",                  "",                 {{"ZEM_INSECURE", "true"}},  true,  false, true},
        {"insecure with DEBUG=true: no log",   "insecure: true\n", {{"DEBUG", "true"}},         true,  false, false},
    };
    // clang-format on
    int cells = 0;
    int tokenLeaks = 0;
    for (const auto& row : rows) {
        for (const auto& mode : modes) {
            // Eight rows run in all six modes and four only in the two basic ones, which makes 8 *
            // 6 + 4 * 2 = 56 cells.
            if (!row.everyMode && !mode.basic) continue;
            SCOPED_TRACE(row.name + " / " + mode.name);
            tokenLeaks += runCell(row, mode) ? 1 : 0;
            ++cells;
        }
    }
    ::testing::Test::RecordProperty("cells", cells);
    ::testing::Test::RecordProperty("tokenLeaks", tokenLeaks);
    EXPECT_EQ(tokenLeaks, 0);
}

// Login proves the server with the `insecure` it is given, and stores that value.
TEST(Tls, LoginStoresInsecureAndIsRefusedWithoutIt) {
    const auto& certs = testCertificates();
    // The self-signed certificate is not issued by this CA, so naming the file does not make it
    // accepted.
    const std::map<std::string, std::string> caFile = {{"SSL_CERT_FILE", certs.caFile.string()}};
    int leaksSeen = 0;

    {
        SCOPED_TRACE("login --insecure, then ping from the stored file");
        StubServer server(certs.selfSigned);
        // Two rounds of replies, because login pings the server itself before the separate ping
        // does.
        for (int i = 0; i < 2; ++i) {
            server.reply("GET", "/api", 200, "");
            server.reply("GET", "/api/version", 200, kVersionReply);
        }
        Sandbox box;
        // DEBUG is on, yet the expected error stream below has no request log, as in the insecure
        // modes of the first test.
        auto login = box.run({"login", "--insecure", "--host=" + server.url(), "--token=" + std::string(kToken)},
                             {.env = {{"SSL_CERT_FILE", certs.caFile.string()}, {"DEBUG", "true"}}});
        EXPECT_EQ(login.status, 0) << login.err;
        EXPECT_EQ(login.out, pingOutput(server.url()));
        EXPECT_EQ(login.err, "creating new config file\nLogged in successfully\n");
        EXPECT_EQ(box.readFile(".zem.yml"),
                  "host: " + server.url() + "\ninsecure: true\ntoken: " + std::string(kToken) + "\n");
        // Neither a flag nor the environment asks for insecure here, so only the value stored by
        // login can let this ping through.
        auto ping = box.run({"ping"}, {.env = caFile});
        EXPECT_EQ(ping.status, 0) << ping.err;
        EXPECT_EQ(ping.out, pingOutput(server.url()));
        EXPECT_EQ(ping.err, "");
        EXPECT_EQ(server.requestLines(),
                  (std::vector<std::string>{"GET /api", "GET /api/version", "GET /api", "GET /api/version"}));
        for (const auto& request : server.requests())
            EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kToken);
        // Each bool adds 1 when the token showed.
        leaksSeen += leaks(login) + leaks(ping);
    }
    {
        SCOPED_TRACE("login without --insecure writes nothing");
        StubServer server(certs.selfSigned);
        Sandbox box;
        auto login = box.run({"login", "--host=" + server.url(), "-t", kToken},
                             {.env = {{"SSL_CERT_FILE", certs.caFile.string()}, {"DEBUG", "true"}}});
        EXPECT_EQ(login.status, 1);
        EXPECT_EQ(login.out, "");
        EXPECT_EQ(login.err, "--> GET " + server.url() + "/api\nError pinging server. Get \"" + server.url() +
                                 "/api\": SSL certificate problem: self-signed certificate\n");
        // Login must prove the server before it stores anything, so a refusal leaves no
        // configuration behind.
        EXPECT_FALSE(fs::exists(box.cwd() / ".zem.yml"));
        EXPECT_TRUE(server.requests().empty());
        leaksSeen += leaks(login);
    }
    {
        SCOPED_TRACE("login without --insecure does not take the file's insecure: true");
        StubServer server(certs.selfSigned);
        Sandbox box;
        // The old token makes an overwritten file visible, and insecure: true would let the login
        // through if it were taken from here.
        const std::string before = "host: " + server.url() + "\ninsecure: true\ntoken: old\n";
        box.writeFile(".zem.yaml", before);
        auto login = box.run({"login", "--host=" + server.url(), "-t", kToken}, {.env = caFile});
        EXPECT_EQ(login.status, 1);
        EXPECT_EQ(login.err, "Error pinging server. Get \"" + server.url() +
                                 "/api\": SSL certificate problem: self-signed certificate\n");
        // Compares the whole text, so host, insecure and the old token must all have survived the
        // refused login.
        EXPECT_EQ(box.readFile(".zem.yaml"), before);
        EXPECT_TRUE(server.requests().empty());
        leaksSeen += leaks(login);
    }
    ::testing::Test::RecordProperty("cells", 3);
    ::testing::Test::RecordProperty("tokenLeaks", leaksSeen);
    EXPECT_EQ(leaksSeen, 0);
}

}  // namespace
}  // namespace zem::e2e
