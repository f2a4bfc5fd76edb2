#pragma once
// Table-driven end-to-end cases: a command line, the replies it gets, and everything it must
// print and send.

#include <optional>
#include <string>
#include <vector>

#include "harness.hpp"

namespace zem::e2e {

// One request the command must send, in order.
struct Want {
    std::string method;
    std::string path;
    std::string query = "";
    std::string body = "";  // "{boundary}" stands for the multipart boundary the request's Content-Type names
    std::vector<std::pair<std::string, std::string>> headers = {};  // each must be sent with this value
};

// One command line with its stubbed replies and everything it must print and send.
struct Case {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> stdinFile = std::nullopt;  // given: a regular file with this content is stdin
    std::vector<std::pair<std::string, std::string>> files = {};  // written into the working folder first
    std::vector<Stub> stubs = {};
    std::string out = "";
    std::string err = "";  // "{url}" stands for the server's address, "<*>" for any text
    int status = 0;
    std::vector<Want> requests = {};
    bool configured = true;
    std::optional<std::size_t> connections = std::nullopt;  // given: the TCP connections the requests used
};

inline const std::string kNotConfigured =
    "Not configured. Provide a host and a token or configure zem with `zem login`\n";

// Builds a stub that answers `method path` once.
Stub reply(std::string method, std::string path, int status, std::string body);

// The one-file multipart upload of `content` under the name `escapedName` (as the form writes
// the typed path), sent by `method` to `path` with `query` and the token "secret".
Want upload(std::string method, std::string path, std::string query, const std::string& escapedName,
            const std::string& content);

// Replaces every "{url}" in `text` with `url`.
std::string fill(std::string text, const std::string& url);

// Matches `text` against `pattern`, in which every "<*>" stands for any text.
bool matches(const std::string& pattern, const std::string& text);

// The framework's report of a bad command line: the message, the usage, the message again.
std::string usageError(const std::string& message);

// The printed form of a list whose elements print as `records` (each ending in a line break).
std::string printedList(const std::vector<std::string>& records);

// Runs one case in a fresh sandbox against a fresh stub server and checks all of it.
void runCase(const Case& c);

// Checks that the help of `args` holds every line of `want` (blanks collapsed).
void expectHelp(const std::vector<std::string>& args, const std::vector<std::string>& want);

}  // namespace zem::e2e
