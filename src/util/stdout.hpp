#pragma once
// The program's one writer of standard output.

#include <string_view>

namespace zem {

// Writes `text` to standard output unchanged (buffered).
void writeStdout(std::string_view text);

// Writes `text` to standard output and flushes it at once (help, prompts, completion answers).
void writeStdoutNow(std::string_view text);

}  // namespace zem
