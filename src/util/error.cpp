#include "util/error.hpp"

#include <cstdio>

#include "util/progress.hpp"

namespace zem {

void fatal(std::string message) { throw Fatal{std::move(message)}; }

void logLine(std::string_view line) {
    progress::clear();
    std::fflush(stdout);
    std::string text(line);
    if (text.empty() || text.back() != '\n') text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace zem
