#include "util/duration.hpp"

#include <string>

#include "util/strings.hpp"

namespace zem {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest duration taken, in milliseconds (about 31 years): far above any sensible
// time-out, far below where the arithmetic could overflow.
constexpr double kMaxMilliseconds = 1e12;

}  // namespace

Result<std::chrono::milliseconds> parseDuration(std::string_view text) {
    auto refuse = [](std::string_view why) { return fail(std::string(why)); };
    constexpr std::string_view kForm = "use a number and a unit (ms, s, m or h), such as 30s, 2m or 1h";
    if (text.empty()) return refuse(kForm);
    double total = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // The number: digits, optionally a point and more digits (at least one digit in all).
        double value = 0;
        bool digits = false;
        while (at < text.size() && isDigit(text[at])) {
            value = value * 10 + (text[at] - '0');
            digits = true;
            ++at;
        }
        if (at < text.size() && text[at] == '.') {
            ++at;
            double scale = 0.1;
            while (at < text.size() && isDigit(text[at])) {
                value += (text[at] - '0') * scale;
                scale /= 10;
                digits = true;
                ++at;
            }
        }
        if (!digits) return refuse(kForm);
        if (value > kMaxMilliseconds) return refuse("too long");
        // The unit: "ms" before "m".
        double unit = 0;
        if (text.substr(at).starts_with("ms")) {
            unit = 1;
            at += 2;
        } else if (at < text.size() && text[at] == 's') {
            unit = 1000;
            ++at;
        } else if (at < text.size() && text[at] == 'm') {
            unit = 60'000;
            ++at;
        } else if (at < text.size() && text[at] == 'h') {
            unit = 3'600'000;
            ++at;
        } else {
            return refuse(kForm);
        }
        total += value * unit;
        if (total > kMaxMilliseconds) return refuse("too long");
    }
    const auto ms = static_cast<std::int64_t>(total);
    if (ms <= 0) return refuse("must be at least 1ms");
    return std::chrono::milliseconds(ms);
}

}  // namespace zem
