/*
 * Builds the log lines around a request and passes them to logLine. A response's elapsed time is
 * first cut to a coarse step by formatElapsed and then spelled by formatDuration, which uses
 * whole-number arithmetic throughout, so no floating-point rounding reaches the text.
 */
#include "http/request_log.hpp"

#include <cstdint>

#include "util/error.hpp"

namespace zem::http {
namespace {

// Appends `value` / 10^`precision` with the fraction's trailing zeros left out.
void appendFixed(std::string& out, std::uint64_t value, int precision) {
    // Digits come off the low end and go in at the front. Zeros are skipped until a non-zero digit
    // appears: 1500 with precision 3 gives "5" and leaves 1, so "1.5" is written.
    std::string fraction;
    bool significant = false;
    for (int i = 0; i < precision; ++i) {
        auto digit = static_cast<char>('0' + value % 10);
        value /= 10;
        if (digit != '0') significant = true;
        if (significant) fraction.insert(fraction.begin(), digit);
    }
    out += std::to_string(value);
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
}

}  // namespace

std::string formatDuration(std::chrono::nanoseconds duration) {
    std::int64_t count = duration.count();
    if (count == 0) return "0s";
    std::string sign = count < 0 ? "-" : "";
    // Negating the lowest 64-bit value would overflow, so one is added before the negation and
    // given back in unsigned arithmetic.
    std::uint64_t u = count < 0 ? static_cast<std::uint64_t>(-(count + 1)) + 1 : static_cast<std::uint64_t>(count);
    std::string out;
    if (u < 1'000'000'000ULL) {
        if (u < 1'000ULL) {
            out = std::to_string(u) + "ns";
        } else if (u < 1'000'000ULL) {
            appendFixed(out, u, 3);
            out += "\xC2\xB5s";
        } else {
            appendFixed(out, u, 6);
            out += "ms";
        }
        return sign + out;
    }
    std::string seconds;
    appendFixed(seconds, u % 60'000'000'000ULL, 9);
    std::uint64_t minutes = u / 60'000'000'000ULL;
    if (minutes == 0) return sign + seconds + "s";
    std::uint64_t hours = minutes / 60;
    // Minutes stay even at zero once there are hours, so 3600 seconds read "1h0m0s".
    out = std::to_string(minutes % 60) + "m" + seconds + "s";
    if (hours > 0) out = std::to_string(hours) + "h" + out;
    return sign + out;
}

std::string formatElapsed(std::chrono::nanoseconds elapsed) {
    using namespace std::chrono;
    nanoseconds step{1};
    if (elapsed > seconds(1))
        step = milliseconds(10);
    else if (elapsed > milliseconds(1))
        step = microseconds(10);
    else if (elapsed > microseconds(1))
        step = nanoseconds(10);
    // With 153278901 ns the step is 10 microseconds and 8901 ns are dropped, giving "153.27ms".
    return formatDuration(elapsed - elapsed % step);
}

void logRequest(std::string_view method, std::string_view url) {
    logLine("--> " + std::string(method) + " " + std::string(url));
}

void logResponse(long status, std::string_view url, std::chrono::nanoseconds elapsed) {
    logLine("<-- " + std::to_string(status) + " " + std::string(url) + " (" + formatElapsed(elapsed) + ")");
}

}  // namespace zem::http
