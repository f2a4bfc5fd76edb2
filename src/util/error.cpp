/*
 * Ends commands by throwing Fatal and writes lines to stderr; logLine applies two process-wide
 * settings, hold-back first and then the format, before passing the line to logFinalLine, which
 * ignores both.
 */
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
std::string (*g_noticeFormat)(std::string_view) = nullptr;
}  // namespace

void holdBackLogLines(bool hold) { g_holdBackLogLines = hold; }

void setNoticeFormat(std::string (*format)(std::string_view line)) { g_noticeFormat = format; }

void logFinalLine(std::string_view line) {
    progress::clear();
    // Keeps earlier output ahead of this line when both streams share a terminal.
    std::fflush(stdout);
    std::string text(line);
    if (text.empty() || text.back() != '\n') text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void logLine(std::string_view line) {
    if (g_holdBackLogLines) return;
    if (!g_noticeFormat) return logFinalLine(line);
    // The format sees "a" for "a\n"; logFinalLine restores the break.
    if (line.ends_with('\n')) line.remove_suffix(1);
    logFinalLine(g_noticeFormat(line));
}

}  // namespace zem
