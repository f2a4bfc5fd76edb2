#pragma once
// The one self-updating line that tells how far long work got (pages fetched, bytes moved,
// polls made), drawn on standard error only when that is a terminal. Everything else the
// program writes to standard error, or to standard output on a terminal, erases it first, and
// it is erased when the work ends, whichever way, so nothing of it stays on the screen.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/interrupt.hpp"

namespace zem::progress {

// Turns the line on when `wanted` and standard error is a terminal; off otherwise. Until
// this is called the line is off, so nothing is ever drawn where it was not asked for.
void configure(bool wanted);

// Tells whether lines are drawn in this run.
bool enabled();

// Erases the line if one stands on the screen. Called before other text reaches standard
// error (or standard output when that is a terminal); costs one test when nothing is shown.
void clear();
// The same, for writers of standard output: acts only when standard output is a terminal.
void clearBeforeStdout();

// Texts of the line, kept apart from the drawing so they can be checked on their own.
std::string byteCount(std::uint64_t bytes);  // "512 B", "1.5 KiB", "12.0 MiB"
std::string pagesText(int pages, std::uint64_t records);
std::string transferText(std::string_view verb, std::uint64_t done, std::uint64_t total,
                         std::chrono::steady_clock::duration elapsed);
std::string pollsText(int polls, int maxPolls);

// One piece of long work. While it lives its updates redraw the line (the first at once,
// then at most ten times a second); when it ends the line is erased. Pieces may nest (a
// download inside a wait): the inner one's updates take the line over. Does nothing at all
// when the line is off.
class Line {
public:
    Line();
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    void pages(int pages, std::uint64_t records);
    // `total` 0: the size is not known.
    void transfer(std::string_view verb, std::uint64_t done, std::uint64_t total);
    void polls(int polls, int maxPolls);

private:
    // Tells whether a redraw is due now (always for the first of this piece).
    bool due();
    void draw(const std::string& text);

    bool m_on;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
    std::optional<InterruptGuard> m_guard;  // erases the line when a signal ends the run
};

}  // namespace zem::progress
