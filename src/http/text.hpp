#pragma once
// Text forms shared by the HTTP helpers' error messages.

#include <string>
#include <string_view>

namespace zem::http {

// Returns `text` in double quotes with quotes, backslashes and control bytes escaped,
// so a URL or header name in an error message stays on one line.
std::string quoteText(std::string_view text);

// Returns the system's message for `errorNumber` starting in lower case
// ("no such file or directory"), as file errors are worded in this program.
std::string systemErrorText(int errorNumber);

// Returns "<operation> <path>: <system message>", the form of every file error.
std::string fileErrorText(std::string_view operation, std::string_view path, int errorNumber);

}  // namespace zem::http
