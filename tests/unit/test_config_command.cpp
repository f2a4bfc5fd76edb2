#include "config/command.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace zem::config {
namespace {
using namespace std::chrono_literals;

// What a token command prints becomes the token, trimmed; every failure names token_command
// and how it ended, never what it printed.
TEST(TokenCommand, OutputOrOneReasonPerWayItEnds) {
    struct Case {
        const char* command;
        const char* token;  // empty: fails with `error`
        const char* error;
    };
    const Case cases[] = {
        {"echo abc", "abc", ""},
        {"printf ' \\t tok en \\n\\n'", "tok en", ""},
        {"echo secret >&2; echo out", "out", ""},
        {"read line; echo \"got:$line\"", "got:", ""},  // standard input is empty
        {"echo secret; exit 3", "", "token_command failed with exit status 3"},
        {"exec /nonexistent/program", "", "token_command failed with exit status 127"},
        {"printf '  \\n'", "", "token_command printed no token (exit status 0)"},
        {"true", "", "token_command printed no token (exit status 0)"},
        {"echo secret; kill -TERM $$", "", "token_command was ended by signal 15"},
        {"head -c 1048577 /dev/zero | tr '\\0' x", "", "token_command printed more than 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto token = runTokenCommand(c.command, 10s);
        if (*c.token) {
            ASSERT_TRUE(token.has_value()) << token.error().message;
            EXPECT_EQ(*token, c.token);
        } else {
            ASSERT_FALSE(token.has_value()) << *token;
            EXPECT_EQ(token.error().message, c.error);
        }
    }
}

// A command past its limit is stopped with everything it started, so that a child holding
// its output open does not keep zem waiting.
TEST(TokenCommand, CommandPastItsLimitIsStopped) {
    const auto start = std::chrono::steady_clock::now();
    auto token = runTokenCommand("sleep 20 & sleep 20; echo late", 300ms);
    ASSERT_FALSE(token.has_value());
    EXPECT_EQ(token.error().message, "token_command did not finish within 300 ms and was stopped");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace zem::config
