#pragma once
// What every run of the binary must keep, whatever it met: exit status 0 or 1, standard output
// empty or exactly one complete JSON document, and the token nowhere in what it printed.

#include <gtest/gtest.h>
#include <simdjson.h>
#include <sys/stat.h>

#include <string>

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

}  // namespace zem::e2e
