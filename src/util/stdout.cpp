/*
 * Takes the progress line off the terminal before text enters stdio's buffer; writeStdoutNow also
 * flushes that buffer.
 */
#include "util/stdout.hpp"

#include <cstdio>

#include "util/progress.hpp"

namespace zem {

void writeStdout(std::string_view text) {
    progress::clearBeforeStdout();
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void writeStdoutNow(std::string_view text) {
    writeStdout(text);
    std::fflush(stdout);
}

}  // namespace zem
