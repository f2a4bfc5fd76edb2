#include "util/progress.hpp"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

namespace zem::progress {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kRateAfter = std::chrono::milliseconds(500);
constexpr std::size_t kDefaultColumns = 80;

bool g_enabled = false;
bool g_stdoutTerminal = false;
// How many cells the line on the screen covers; 0: none stands there. Read by the signal action.
volatile sig_atomic_t g_width = 0;
Clock::time_point g_lastDraw;

// Writes all of `data` to standard error with write(2) alone (also from the signal action).
void writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Overwrites the line with blanks and puts the cursor back at its start; async-signal-safe.
void eraseShown() {
    static constexpr char kBlanks[] = "                                                                ";
    std::size_t left = static_cast<std::size_t>(g_width);
    if (left == 0) return;
    writeAll("\r", 1);
    while (left > 0) {
        const std::size_t n = std::min(left, sizeof kBlanks - 1);
        writeAll(kBlanks, n);
        left -= n;
    }
    writeAll("\r", 1);
    g_width = 0;
}

void eraseOnSignal(int) { eraseShown(); }

std::size_t terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
    return size.ws_col;
}

std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

}  // namespace

void configure(bool wanted) {
    g_enabled = wanted && ::isatty(STDERR_FILENO) == 1;
    g_stdoutTerminal = g_enabled && ::isatty(STDOUT_FILENO) == 1;
}

bool enabled() { return g_enabled; }

void clear() {
    if (g_width != 0) eraseShown();
}

void clearBeforeStdout() {
    if (g_stdoutTerminal) clear();
}

std::string byteCount(std::uint64_t bytes) {
    if (bytes < 1024) return fmt::format("{} B", bytes);
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // 1023.96 KiB would print as "1024.0 KiB": the next unit takes it.
    while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

std::string pagesText(int pages, std::uint64_t records) {
    return "Fetched " + plural(static_cast<std::uint64_t>(pages), "page", "pages") + ", " +
           plural(records, "record", "records");
}

std::string transferText(std::string_view verb, std::uint64_t done, std::uint64_t total, Clock::duration elapsed) {
    std::string text = fmt::format("{} {}", verb, byteCount(done));
    if (total > 0)
        text += fmt::format(" of {} ({}%)", byteCount(total), std::min<std::uint64_t>(done * 100 / total, 100));
    if (elapsed >= kRateAfter && done > 0) {
        const double seconds = std::chrono::duration<double>(elapsed).count();
        text += fmt::format(", {}/s", byteCount(static_cast<std::uint64_t>(static_cast<double>(done) / seconds)));
    }
    return text;
}

std::string pollsText(int polls, int maxPolls) {
    return fmt::format("Waiting for the report PDF: poll {} of {}", polls, maxPolls);
}

Line::Line() : m_on(g_enabled) {
    if (!m_on) return;
    m_start = Clock::now();
    m_guard.emplace(&eraseOnSignal);
}

Line::~Line() {
    if (m_on) clear();
}

bool Line::due() {
    if (!m_on) return false;
    const auto now = Clock::now();
    if (m_drawn && now - g_lastDraw < kRedrawInterval) return false;
    m_drawn = true;
    g_lastDraw = now;
    return true;
}

void Line::draw(const std::string& text) {
    // Text still buffered for the same terminal goes first, so the line never lands inside it.
    if (g_stdoutTerminal) std::fflush(stdout);
    const std::size_t width = std::min(text.size(), terminalColumns() - 1);
    std::string frame = "\r" + text.substr(0, width);
    const auto shown = static_cast<std::size_t>(g_width);
    if (shown > width) frame.append(shown - width, ' ');
    // Published before the write: a signal delivered as the write returns (before the next
    // statement) must still find the line to erase.
    g_width = static_cast<sig_atomic_t>(std::max(width, shown));
    writeAll(frame.data(), frame.size());
}

void Line::pages(int pages, std::uint64_t records) {
    if (due()) draw(pagesText(pages, records));
}

void Line::transfer(std::string_view verb, std::uint64_t done, std::uint64_t total) {
    if (due()) draw(transferText(verb, done, total, Clock::now() - m_start));
}

void Line::polls(int polls, int maxPolls) {
    if (due()) draw(pollsText(polls, maxPolls));
}

}  // namespace zem::progress
