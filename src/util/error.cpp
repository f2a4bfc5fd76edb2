#include "util/error.hpp"

#include <cstdio>

#include "util/progress.hpp"

namespace zem {

void fatal(std::string message, ErrorKind kind) {
    Error cause;
    cause.kind = kind;
    throw Fatal{std::move(message), std::move(cause)};
}

void fatal(std::string message, Error cause) { throw Fatal{std::move(message), std::move(cause)}; }

namespace {
bool g_holdBackLogLines = false;
}  // namespace

void holdBackLogLines(bool hold) { g_holdBackLogLines = hold; }

void logLine(std::string_view line) {
    if (g_holdBackLogLines) return;
    progress::clear();
    std::fflush(stdout);
    std::string text(line);
    if (text.empty() || text.back() != '\n') text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace zem
