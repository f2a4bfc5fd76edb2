#pragma once
// What every run of the binary must keep, whatever it met: exit status 0 or 1, standard output
// empty or exactly one complete JSON document, and the token nowhere in what it printed; and the
// request log that DEBUG=true adds to standard error, split from the rest of it.

#include <gtest/gtest.h>
#include <simdjson.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"

namespace zem::e2e {

// Tells whether `text` is nothing, or one JSON document followed by white space only.
inline bool isEmptyOrOneJsonDocument(const std::string& text) {
    if (text.empty()) return true;
    simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    simdjson::dom::element root;
    return parser.parse(padded).get(root) == simdjson::SUCCESS;
}

// Checks the invariants on one run; returns whether they all held, so tables can count cells.
inline bool expectRunInvariants(const RunResult& run, const std::string& token) {
    const bool status = run.status == 0 || run.status == 1;
    const bool json = isEmptyOrOneJsonDocument(run.out);
    const bool secret = token.empty() || (run.out.find(token) == std::string::npos &&
                                          run.err.find(token) == std::string::npos &&
                                          run.terminal.find(token) == std::string::npos);
    EXPECT_TRUE(status) << "exit status " << run.status << "\nstderr: " << run.err;
    EXPECT_TRUE(json) << "stdout is not one JSON document:\n" << run.out.substr(0, 2000);
    EXPECT_TRUE(secret) << "the token was printed\nstdout: " << run.out << "\nstderr: " << run.err;
    return status && json && secret;
}

// Sets the file-creation mask of the test process, which the binary inherits, for one scope.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_saved(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_saved); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_saved;
};


// Returns how often `needle` occurs in `text`.
inline std::size_t occurrences(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    for (auto pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + 1)) ++count;
    return count;
}

// Returns how often the token (or its bearer header value) shows in stdout and stderr.
inline std::size_t tokenShows(const RunResult& run, std::string_view token) {
    return occurrences(run.out, token) + occurrences(run.err, token);
}

struct SplitErr {
    std::vector<std::string> log;  // the request log lines, in order
    std::string rest;              // everything else, as written
};

// Takes the request log lines ("--> …", "<-- …") out of `err`.
inline SplitErr splitRequestLog(const std::string& err) {
    SplitErr split;
    std::size_t start = 0;
    while (start < err.size()) {
        auto end = err.find('\n', start);
        end = end == std::string::npos ? err.size() : end + 1;
        std::string_view line(err.data() + start, end - start);
        if (line.starts_with("--> ") || line.starts_with("<-- ")) {
            split.log.emplace_back(line.substr(0, line.ends_with('\n') ? line.size() - 1 : line.size()));
        } else {
            split.rest.append(line);
        }
        start = end;
    }
    return split;
}

struct Hop {
    std::string method;
    std::string url;
    int status;  // 0: no response line (a transport failure or a refused redirect)
};

// Checks that `log` holds exactly one "-->" line per hop and a "<--" line for each answered one.
inline void expectRequestLog(const std::vector<std::string>& log, const std::vector<Hop>& hops) {
    static const std::regex kDuration(R"(^\(([0-9]+h)?([0-9]+m)?[0-9]+(\.[0-9]{1,2})?(ns|ms|s|\xC2\xB5s)\)$)");
    std::vector<std::string> want;
    for (const auto& hop : hops) {
        want.push_back("--> " + hop.method + " " + hop.url);
        if (hop.status != 0) want.push_back("<-- " + std::to_string(hop.status) + " " + hop.url + " ");
    }
    ASSERT_EQ(log.size(), want.size()) << ::testing::PrintToString(log);
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (want[i].starts_with("-->")) {
            EXPECT_EQ(log[i], want[i]);
        } else {
            ASSERT_TRUE(log[i].starts_with(want[i])) << log[i] << "\nwant: " << want[i];
            EXPECT_TRUE(std::regex_match(log[i].substr(want[i].size()), kDuration)) << log[i];
        }
    }
}

}  // namespace zem::e2e
