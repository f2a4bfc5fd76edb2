#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/store.hpp"
#include "http/request.hpp"

namespace zem::http {
namespace {

namespace fs = std::filesystem;

// Gives every test an empty store that ignores the real environment.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { resetStore(); }
    void TearDown() override { config::store().reset(); }

    static void resetStore() {
        config::store().reset();
        config::store().setEnvironment([](const std::string&) { return std::optional<std::string>(); });
    }
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CheckRespCode, AcceptsOnlySuccessCodesAndWordsTheRest) {
    struct Case {
        long status;
        std::string body;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {200, "{}", std::nullopt},
        {201, "{}", std::nullopt},
        {204, "", std::nullopt},
        {202, "queued", "The server returned the following error: queued"},
        {401, "ignored", "Not authenticated. Maybe token expired or got revoked?"},
        {403, "{\"error\":\"no\"}", "No permissions for this request. Original error: {\"error\":\"no\"}"},
        {404, "gone", "Requested resource not found. Original error: gone"},
        {500, "boom", "The server returned the following error: boom"},
        {302, "", "The server returned the following error: "},
        {400, "bad\nrequest", "The server returned the following error: bad\nrequest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto result = checkRespCode(Response{c.status, "http://h/api", c.body});
        if (c.want) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message, *c.want);
        } else {
            EXPECT_TRUE(result.has_value()) << result.error().message;
        }
    }
}

TEST_F(StoreTest, LoadConfigNeedsHostAndToken) {
    const std::string notConfigured =
        "Not configured. Provide a host and a token or configure zem with `zem login`";
    struct Case {
        std::string host;
        std::string token;
        std::string want;
    };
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
    config::store().set("host", "server.example:8443/some/page?x=1");
    config::store().set("token", "secret");
    auto first = loadConfig();
    ASSERT_TRUE(first.has_value()) << first.error().message;
    EXPECT_EQ(first->url.str(), "https://server.example:8443");
    EXPECT_EQ(first->token, "secret");

    config::store().set("host", "http://other.example");
    auto second = loadConfig();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->url.str(), "http://other.example");
}

TEST_F(StoreTest, LoadConfigReadsTheEnvironmentLayer) {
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
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(err, "No config file found. Please update your config with new URL to avoid future redirects\n");
    EXPECT_EQ(config::store().getString("host"), "https://acme.example");
}

class UpdateHostConfigFile : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        m_dir = fs::temp_directory_path() / ("zem-http-host-" + std::to_string(::getpid()));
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
    ASSERT_TRUE(config::store().writeAs(m_dir / ".zem.yaml").has_value());

    ::testing::internal::CaptureStderr();
    auto result = updateHostConfig("https://acme.example");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(result.has_value()) << result.error().message;

    std::string text = readFile(m_dir / ".zem.yaml");
    EXPECT_NE(text.find("https://acme.example"), std::string::npos) << text;
    EXPECT_EQ(text.find("assistant"), std::string::npos) << text;
    EXPECT_NE(text.find("secret"), std::string::npos) << text;
}

TEST_F(UpdateHostConfigFile, ReturnsWriteFailures) {
    fs::create_directories(m_dir / "sub");
    config::store().set("host", "https://old.example");
    ASSERT_TRUE(config::store().writeAs(m_dir / "sub" / ".zem.yaml").has_value());
    fs::remove_all(m_dir / "sub");
    std::ofstream(m_dir / "sub") << "a file where the folder was";

    ::testing::internal::CaptureStderr();
    auto result = updateHostConfig("https://acme.example");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().kind, ErrorKind::notFound);
    EXPECT_FALSE(result.error().message.empty());
}

}  // namespace
}  // namespace zem::http
