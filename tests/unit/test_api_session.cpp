// The command's session: host and token from the configuration, the host rewrite of the
// redirect rule written back, the client settings, and one client shared by a command.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/session.hpp"
#include "config/store.hpp"

namespace zem::api {
namespace {

namespace fs = std::filesystem;

// Gives every test an empty store that ignores the real environment.
class StoreTest : public ::testing::Test {
protected:
    // Runs before each test, because the store is shared by the whole process and would carry a
    // host or token from one test into the next.
    void SetUp() override { resetStore(); }
    void TearDown() override { config::store().reset(); }

    // Also called between the cases of a table. The environment function finds no variable, so a
    // ZEM_HOST set on the machine that runs the tests cannot change a result.
    static void resetStore() {
        config::store().reset();
        config::store().setEnvironment([](const std::string&) { return std::optional<std::string>(); });
    }
};

// A file that cannot be opened reads as an empty text, so a check for expected content fails and
// does not throw.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(StoreTest, LoadConfigNeedsHostAndToken) {
    const std::string notConfigured =
        "Not configured. Provide a host and a token or configure zem with `zem login`";
    struct Case {
        std::string host;
        std::string token;
        std::string want;
    };
    // An empty host or token counts as missing, and that is checked before the host is parsed.
    // With both present, the parse error is passed on behind a prefix that says which setting is
    // wrong.
    const Case cases[] = {
        {"", "t", notConfigured},
        {"server.example", "", notConfigured},
        {"", "", notConfigured},
        {"ftp://x", "t", "Error parsing Tarvello host: unsupported scheme: ftp"},
        {"https://", "t", "Error parsing Tarvello host: no hostname in URL"},
        {"https://a b", "t", R"(Error parsing Tarvello host: parse "https://a b": invalid character " " in host name)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host + " / " + c.token);
        resetStore();
        config::store().set("host", c.host);
        config::store().set("token", c.token);
        auto connection = loadConfig();
        ASSERT_FALSE(connection.has_value());
        EXPECT_EQ(connection.error().message, c.want);
    }
}

TEST_F(StoreTest, LoadConfigReturnsAFreshBaseUrlOnEveryCall) {
    // The host has no scheme and has a path and query too many: https is added, the port is kept
    // and everything after it is dropped.
    config::store().set("host", "server.example:8443/some/page?x=1");
    config::store().set("token", "secret");
    auto first = loadConfig();
    ASSERT_TRUE(first.has_value()) << first.error().message;
    EXPECT_EQ(first->url.str(), "https://server.example:8443");
    EXPECT_EQ(first->token, "secret");

    // Changed between the calls, so a connection kept from the first call would show up as the old
    // address. An explicit http is left as it is.
    config::store().set("host", "http://other.example");
    auto second = loadConfig();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->url.str(), "http://other.example");
}

TEST_F(StoreTest, LoadConfigReadsTheEnvironmentLayer) {
    // Takes the place of the empty environment from SetUp. Nothing is set in the store itself, so
    // both values can come just from these variables.
    config::store().setEnvironment([](const std::string& name) -> std::optional<std::string> {
        if (name == "ZEM_HOST") return "env.example";
        if (name == "ZEM_TOKEN") return "env-token";
        return std::nullopt;
    });
    auto connection = loadConfig();
    ASSERT_TRUE(connection.has_value()) << connection.error().message;
    EXPECT_EQ(connection->url.str(), "https://env.example");
    EXPECT_EQ(connection->token, "env-token");
}

TEST_F(StoreTest, UpdateHostConfigWithoutFileOnlyLogs) {
    config::store().set("host", "https://assistant.acme.example");
    ::testing::internal::CaptureStderr();
    auto result = updateHostConfig("https://acme.example");
    // Ends the capture before an ASSERT can leave the test, since a capture left open would get in
    // the way of the next one.
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(err, "No config file found. Please update your config with new URL to avoid future redirects\n");
    // The new host counts for the rest of the command even though it could not be saved to a file.
    EXPECT_EQ(config::store().getString("host"), "https://acme.example");
}

// Adds a folder of its own to the empty store, for tests in which a configuration file is in use.
class UpdateHostConfigFile : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        m_dir = fs::temp_directory_path() / ("zem-http-host-" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same process ID may have left behind.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        fs::remove_all(m_dir);
        StoreTest::TearDown();
    }
    fs::path m_dir;
};

TEST_F(UpdateHostConfigFile, WritesTheFileInUse) {
    config::store().set("host", "https://assistant.acme.example:8443");
    config::store().set("token", "secret");
    // Writing the store also makes this the file in use; updateHostConfig is given no path and yet
    // finds it.
    ASSERT_TRUE(config::store().writeAs(m_dir / ".zem.yaml").has_value());

    ::testing::internal::CaptureStderr();
    auto result = updateHostConfig("https://acme.example");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(result.has_value()) << result.error().message;

    std::string text = readFile(m_dir / ".zem.yaml");
    EXPECT_NE(text.find("https://acme.example"), std::string::npos) << text;
    EXPECT_EQ(text.find("assistant"), std::string::npos) << text;
    // The whole configuration is written back with the host replaced, so the token must survive
    // the update.
    EXPECT_NE(text.find("secret"), std::string::npos) << text;
}

TEST_F(UpdateHostConfigFile, ReturnsWriteFailures) {
    fs::create_directories(m_dir / "sub");
    config::store().set("host", "https://old.example");
    ASSERT_TRUE(config::store().writeAs(m_dir / "sub" / ".zem.yaml").has_value());
    // Puts a regular file where the folder was, so the remembered path can no longer be written.
    // Unlike taking away permissions, this also works for a user who may write anywhere.
    fs::remove_all(m_dir / "sub");
    std::ofstream(m_dir / "sub") << "a file where the folder was";

    ::testing::internal::CaptureStderr();
    auto result = updateHostConfig("https://acme.example");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(result.has_value());
    // Having no file is accepted with a message, as the test without a file shows; a write that
    // fails must stay a different kind of error and reach the caller.
    EXPECT_NE(result.error().kind, ErrorKind::notFound);
    EXPECT_FALSE(result.error().message.empty());
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // Copies the old value now, because the pointer from getenv may no longer hold it after
        // setenv.
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // A variable that did not exist is removed again, since being absent and being empty are
        // different states.
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    // Keeps the pointer and not a copy, so the name must outlive the object; a string literal
    // does.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(StoreTest, ClientSettingsFollowDebugAndInsecure) {
    struct Case {
        std::string name;
        const char* debug;
        bool insecure;
        http::RequestLog log;
    };
    // Logging is on for exactly "true", so TRUE and 1 leave it off, and an insecure connection
    // switches it off even when debugging is asked for.
    const Case cases[] = {
        {"true", "true", false, http::RequestLog::on},
        {"TRUE", "TRUE", false, http::RequestLog::off},
        {"1", "1", false, http::RequestLog::off},
        {"insecure", "true", true, http::RequestLog::off},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the variable of the process itself. The store's environment function finds nothing
        // in these tests, so the debug setting has to be read past the store.
        ScopedEnv debug("DEBUG", c.debug);
        config::store().set("insecure", c.insecure);
        auto settings = clientSettings(std::chrono::seconds(600));
        EXPECT_EQ(settings.timeout, std::chrono::seconds(600));
        EXPECT_EQ(settings.insecure, c.insecure ? http::Insecure::yes : http::Insecure::no);
        EXPECT_EQ(settings.log, c.log);
        // Without this callback a host changed by a redirect would not be written back to the
        // configuration.
        EXPECT_TRUE(static_cast<bool>(settings.onHostRewrite));
    }
}

TEST_F(StoreTest, OneClientPerTimeOutIsSharedByTheCommand) {
    http::Client& first = sessionClient(kDefaultTimeout);
    // Compares addresses: the second call must hand out the same client, not an equal one. The
    // time-out is what tells clients apart, so the longer one for uploads gets its own.
    EXPECT_EQ(&sessionClient(kDefaultTimeout), &first);
    EXPECT_EQ(first.settings().timeout, kDefaultTimeout);
    http::Client& upload = sessionClient(kMediaCreateTimeout);
    EXPECT_NE(&upload, &first);
    EXPECT_EQ(&sessionClient(kMediaCreateTimeout), &upload);
    EXPECT_EQ(upload.settings().timeout, kMediaCreateTimeout);
}

TEST(RequestURL, SetsPathAndEncodedQueryOnTheBase) {
    http::Connection conn{*http::parseURL("https://acme.example:8443"), "t"};
    // The keys come out sorted, archived before states although given after it. A repeated key is
    // written once per value in the given order, and the blank in "a b" becomes a plus sign.
    EXPECT_EQ(requestURL(conn, "api/order", {{"states", {"a b", "c"}}, {"archived", {"exclude"}}}).str(),
              "https://acme.example:8443/api/order?archived=exclude&states=a+b&states=c");
    // Without query values no question mark is added.
    EXPECT_EQ(requestURL(conn, "api/x").str(), "https://acme.example:8443/api/x");
}

}  // namespace
}  // namespace zem::api
